/*
 * Checks that a hook configuration can be edited without disturbing the user's own text. Each case
 * reads a text, changes the parsed root with one of two helpers, has the document write the result
 * and compares it byte by byte with what is expected. The result is then read again, to show that
 * it is still valid and that an edit without a change is stable. Further tests take an added entry
 * out again to get the first bytes back, and list the inputs that read() refuses.
 */
#include "AgentMonitoring/Core/HookConfigurationDocument.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace vellomark {
namespace {

// Both helpers share this value: one appends it, the other recognises it by equality.
const QJsonObject kEntry{{"command", "run"}, {"timeout", 2}};

// Adds our entry to the "stop" list (creating "hooks" and the list when missing).
QJsonObject withEntry(QJsonObject root)
{
    // A missing member converts to an empty object or array, so no case needs a check of its own.
    // The same holds for a value of another type, which would be replaced.
    QJsonObject hooks = root.value("hooks").toObject();
    QJsonArray stop = hooks.value("stop").toArray();
    stop.append(kEntry);
    // Qt's JSON containers are values: `stop` and `hooks` are copies, and each has to be put back
    // into its parent for the change to show in the root.
    hooks.insert("stop", stop);
    root.insert("hooks", hooks);
    return root;
}

// Takes our entry out of the "stop" list, and the list when it is left empty.
QJsonObject withoutEntry(QJsonObject root)
{
    QJsonObject hooks = root.value("hooks").toObject();
    QJsonArray stop;
    for (const QJsonValue& entry : hooks.value("stop").toArray()) {
        // Compares parsed values, so member order and spelling don't matter: an entry written with
        // `2.0`, or with "timeout" first, is still ours.
        if (entry != kEntry) {
            stop.append(entry);
        }
    }
    if (stop.isEmpty()) {
        hooks.remove("stop");
    } else {
        hooks.insert("stop", stop);
    }
    // "hooks" is put back even when nothing is left in it, which gives the `{}` of the last case.
    // It also means that taking the entry out doesn't undo the creation of "hooks".
    root.insert("hooks", hooks);
    return root;
}

// A change is written as an edit of the user's text: what did not change keeps its bytes
// (numbers as written, member order, indentation, line ends, a byte-order mark), and what is
// new follows the file's own style.
TEST(HookConfigurationDocumentTests, AChangeKeepsTheUsersTextAndFollowsItsStyle)
{
    struct Case {
        const char* name;
        QByteArray before;
        std::function<QJsonObject(QJsonObject)> change;
        QByteArray after;
    };
    // Several numbers can't survive a trip through a double: 1e400 overflows, the 30-digit integer
    // loses digits, and 1.50 would lose its zero. They match only if their bytes are copied from
    // the text.
    const Case cases[] = {
        {"an empty object gets the list, two spaces deep", "{}\n", withEntry,
         "{\n  \"hooks\": {\n    \"stop\": [\n      {\n        \"command\": \"run\",\n        \"timeout\": "
         "2\n"
         "      }\n    ]\n  }\n}\n"},
        {"numbers as written, keys unsorted, tabs",
         "{\n\t\"z\": 1.50,\n\t\"a\": [1E+3, -0, 1.0e-7, 123456789012345678901234567890]\n}", withEntry,
         "{\n\t\"z\": 1.50,\n\t\"a\": [1E+3, -0, 1.0e-7, 123456789012345678901234567890],\n\t\"hooks\": {\n"
         "\t\t\"stop\": [\n\t\t\t{\n\t\t\t\t\"command\": \"run\",\n\t\t\t\t\"timeout\": "
         "2\n\t\t\t}\n\t\t]\n\t}\n}"},
        {"a byte-order mark and CRLF line ends",
         "\xEF\xBB\xBF{\r\n    \"hooks\": {\r\n        \"stop\": [\r\n            {\"command\": \"mine\"}\r\n"
         "        ]\r\n    }\r\n}\r\n",
         withEntry,
         "\xEF\xBB\xBF{\r\n    \"hooks\": {\r\n        \"stop\": [\r\n            {\"command\": "
         "\"mine\"},\r\n"
         "            {\r\n                \"command\": \"run\",\r\n                \"timeout\": 2\r\n"
         "            }\r\n        ]\r\n    }\r\n}\r\n"},
        {"one line stays one line, with its own spacing", R"({"b":2,"a":1})", withEntry,
         R"({"b":2,"a":1,"hooks":{"stop":[{"command":"run","timeout":2}]}})"},
        {"taken out between two entries of the user's",
         "{\"hooks\": {\"stop\": [\n  {\"command\": \"a\"},\n  {\"command\": \"run\", \"timeout\": 2.0},\n"
         "  {\"command\": \"b\"}\n]}}",
         withoutEntry, "{\"hooks\": {\"stop\": [\n  {\"command\": \"a\"},\n  {\"command\": \"b\"}\n]}}"},
        {"taken out last: the list goes, its neighbours stay",
         "{\n  \"hooks\": {\n    \"other\": [],\n    \"stop\": [{\"timeout\": 2, \"command\": \"run\"}],\n"
         "    \"after\": 1e400\n  },\n  \"x\": -0.0\n}\n",
         withoutEntry,
         "{\n  \"hooks\": {\n    \"other\": [],\n    \"after\": 1e400\n  },\n  \"x\": -0.0\n}\n"},
        {"the only member taken out leaves an empty object",
         "{\n  \"hooks\": {\n    \"stop\": [{\"command\": \"run\", \"timeout\": 2}]\n  }\n}\n", withoutEntry,
         "{\n  \"hooks\": {}\n}\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto document = HookConfigurationDocument::read(testCase.before);
        ASSERT_TRUE(document.has_value());
        const QJsonObject changed = testCase.change(document->root());
        // edited() takes the wanted root as a whole and works out the difference from the text
        // this document was read from.
        const QByteArray written = document->edited(changed);
        EXPECT_EQ(written, testCase.after) << written.toStdString();
        const auto reread = HookConfigurationDocument::read(written);
        ASSERT_TRUE(reread.has_value());
        // A member written a second time instead of being extended would still parse, so the keys
        // are checked separately.
        EXPECT_FALSE(reread->hasDuplicateKeys());
        EXPECT_EQ(reread->edited(reread->root()), written) << "an edit that changes nothing writes the same";
    }

    // Added, then taken out again: the very bytes read.
    for (const QByteArray& text : {QByteArray("\xEF\xBB\xBF{\r\n\t\"hooks\": {\r\n\t\t\"stop\": [ "
                                              "{\"command\": \"x\"} ]\r\n\t},\r\n\t\"n\": 1.0e-7\r\n}"),
                                   QByteArray(R"({ "hooks" : { "stop" : [ 1 , 2 ] } , "n" : 1E+3 })")}) {
        const auto document = HookConfigurationDocument::read(text);
        ASSERT_TRUE(document.has_value());
        // The removal must start from a document read from the written text: the first one knows
        // nothing of the added entry.
        const auto installed = HookConfigurationDocument::read(document->edited(withEntry(document->root())));
        ASSERT_TRUE(installed.has_value());
        EXPECT_EQ(installed->edited(withoutEntry(installed->root())), text);
    }
}

TEST(HookConfigurationDocumentTests, OnlyAJsonObjectIsRead)
{
    // A byte-order mark is accepted once and at the very start, so one inside a key or a second
    // one is refused, as are trailing content and comments. When adding a text, mind that a C++
    // hex escape swallows any hex digits that follow it.
    for (const QByteArray& text :
         {QByteArray(""), QByteArray("[]"), QByteArray("{\"a\": }"), QByteArray("{} {}"),
          QByteArray("{\"a\": 1} // note"), QByteArray("{\"\xEF\xBB\xBFhooks\": {}}"),
          QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}")}) {
        EXPECT_FALSE(HookConfigurationDocument::read(text).has_value()) << text.toStdString();
    }
    // The counterpart: one mark, white space around the object and a number too large for a double
    // are no reason to refuse.
    EXPECT_TRUE(HookConfigurationDocument::read("\xEF\xBB\xBF {\"a\": 1e400}\n").has_value());
}

} // namespace
} // namespace vellomark

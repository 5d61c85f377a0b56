// The hook helper's envelopes as the application reads them: a title the helper cut to
// 80 characters, or shortened to fit the envelope, must pass the application's validator,
// whatever the script. The helper's code is linked as it is (namespace
// vellomark::agenthook); it shares no code with the application.
#include "AgentHookAdapter.h"
#include "UnicodeText.h"
#include "VellomarkAgentHookMain.h"

#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"
#include "AgentMonitoring/Core/AgentBridgeServer.h"
#include "Core/TextMetrics.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace hook = vellomark::agenthook;
using vellomark::AgentBridgeEnvelopeValidator;
using vellomark::AgentBridgeValidationException;

std::string repeatedUntil(const std::string& sentence, std::size_t characters)
{
    std::string text;
    while (hook::unicode::characterCount(text) < characters) {
        text += sentence;
    }
    return text;
}

struct PromptCase {
    const char* name;
    std::string sentence;

    friend void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }
};

// Sentences on which Qt's own boundary finder splits more (or less) than ICU.
const PromptCase kPrompts[] = {
    {"Myanmar", "မြန်မာနိုင်ငံသည် အရှေ့တောင်အာရှတွင် တည်ရှိသော နိုင်ငံတစ်ခု ဖြစ်ပါသည်။ "},
    {"Thai next to emoji", "น้ำ\xf0\x9f\x98\x80ทำ\xf0\x9f\x8e\x89อัปเดตสถานะ "},
    {"Devanagari candra e on vowels", "आॅफिस का अॅप खोलो "},
    {"Malayalam chillu with virama", "എൻ്റെ പേര് "},
    {"Tamil and Kannada conjuncts", "ஸ்ரீ ಕ್ಷ "},
    {"Emoji sequences and flags", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 "
                                  "\xf0\x9f\x87\xa8\xf0\x9f\x87\xb3 "},
    {"Mixed Chinese and Latin", "修复 login 页面的 bug，然后 e\xcc\x81"
                                "crire les tests "},
};

class AgentHookTitleAgreementTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(AgentHookTitleAgreementTest, TheValidatorAcceptsTheHelpersTitleAndWorkspace)
{
    const std::string prompt = repeatedUntil(GetParam().sentence, 200);
    // A folder named in the same script, longer than the helper keeps.
    const std::string folder = repeatedUntil(GetParam().sentence, 120);
    const nlohmann::json payload = {{"hook_event_name", "UserPromptSubmit"},
                                    {"session_id", "session"},
                                    {"prompt", prompt},
                                    {"cwd", "/home/dev/" + folder}};
    const auto envelope =
        hook::AgentHookAdapter().envelope(payload.dump(), hook::AgentHookProvider::claudeCode);
    ASSERT_TRUE(envelope.title && envelope.workspaceName);
    EXPECT_EQ(hook::unicode::characterCount(*envelope.title), 80u);
    const auto text = hook::VellomarkAgentHookMain::encodedEnvelope(envelope);
    ASSERT_TRUE(text);

    vellomark::AgentHookEnvelopeV1 decoded;
    try {
        decoded = AgentBridgeEnvelopeValidator::decode(QByteArray::fromStdString(*text + "\n"));
    } catch (const AgentBridgeValidationException& rejection) {
        FAIL() << "refused: " << rejection.what();
    }
    EXPECT_EQ(decoded.title, QString::fromStdString(*envelope.title));
    EXPECT_EQ(decoded.workspaceName, QString::fromStdString(*envelope.workspaceName));
    EXPECT_EQ(vellomark::graphemeCount(*decoded.title), 80);
    EXPECT_EQ(vellomark::graphemeCount(*decoded.workspaceName),
              static_cast<qsizetype>(hook::unicode::characterCount(*envelope.workspaceName)));
}

INSTANTIATE_TEST_SUITE_P(Scripts, AgentHookTitleAgreementTest, ::testing::ValuesIn(kPrompts),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

// Eighty characters heavy with combining marks: the helper shortens the title to fit the
// envelope, and what it sends is still a valid title.
TEST(AgentHookTitleAgreementTest, AShortenedHeavyTitleIsAccepted)
{
    std::string heavy;
    for (int character = 0; character < 80; ++character) {
        heavy += "a";
        for (int mark = 0; mark < 120; ++mark) {
            heavy += "\xcc\x81";
        }
    }
    const nlohmann::json payload = {
        {"hook_event_name", "UserPromptSubmit"}, {"session_id", "session"}, {"prompt", heavy}};
    const auto envelope =
        hook::AgentHookAdapter().envelope(payload.dump(), hook::AgentHookProvider::claudeCode);
    const auto text = hook::VellomarkAgentHookMain::encodedEnvelope(envelope);
    ASSERT_TRUE(text);
    const auto decoded = AgentBridgeEnvelopeValidator::decode(QByteArray::fromStdString(*text + "\n"));
    ASSERT_TRUE(decoded.title);
    EXPECT_GT(vellomark::graphemeCount(*decoded.title), 0);
    EXPECT_LT(vellomark::graphemeCount(*decoded.title), 80);
}

// The helper and the application must meet at one socket path, with and without the
// override of its folder, and both keep "/tmp" when the override is no absolute path.
TEST(AgentSocketPathAgreementTest, HelperAndApplicationChooseTheSamePath)
{
    const std::optional<std::string> overrides[] = {
        std::nullopt, "", "relative/folder", "/run/test/vm", "/run/test/vm//", "/", "//",
    };
    for (const auto& value : overrides) {
        SCOPED_TRACE(value.value_or("(unset)"));
        vellomark::test::ScopedEnvironment environment;
        if (value) {
            environment.set("VELLOMARK_AGENT_SOCKET_PARENT", QString::fromStdString(*value));
        } else {
            environment.unset("VELLOMARK_AGENT_SOCKET_PARENT");
        }
        const std::string helper =
            hook::VellomarkAgentHookMain::socketPath(::getuid(), value ? value->c_str() : nullptr);
        EXPECT_EQ(vellomark::AgentBridgeServer().socketPath().toStdString(), helper);
    }
    const std::string uid = std::to_string(::getuid());
    EXPECT_EQ(hook::VellomarkAgentHookMain::socketPath(::getuid(), "relative"),
              "/tmp/com.zevk.Vellomark-" + uid + "/agent-hook-v1.sock");
    EXPECT_EQ(hook::VellomarkAgentHookMain::socketPath(::getuid(), "/run/test/vm/"),
              "/run/test/vm/com.zevk.Vellomark-" + uid + "/agent-hook-v1.sock");
}

} // namespace

// Every text the interface shows is written as an English / Simplified Chinese pair where it is
// used: `copy.pick("Save", "保存")`, `settingsText(...)`, rows of `{"English", "中文"}` tables, or
// an `isChinese()` branch. This test reads the application's sources and walks every such
// table in both languages, and finds the texts written in one language only.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Literal {
    qsizetype begin = 0; // the opening quote (or prefix) of the first piece
    qsizetype end = 0;   // just after the closing quote of the last piece
    QString text;        // the pieces joined, escapes decoded
};

struct SourceFile {
    QString path; // relative to the application folder
    QString code; // comments blanked out, offsets kept
    std::vector<Literal> literals;
};

bool hasHan(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3400 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// Words separated by spaces that begin with a capital letter, or three such words ending like
// a sentence: text a person reads rather than a name, a path, a symbol or a log event.
bool isEnglishSentence(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z'’,.!?:()]*$"));
    static const QRegularExpression code(QStringLiteral("[_=%/\\\\<>{}]|::"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || code.match(trimmed).hasMatch()) {
        return false;
    }
    const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype words = 0;
    for (const QString& part : parts) {
        words += word.match(part).hasMatch() ? 1 : 0;
    }
    const bool ends = trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char('?')) ||
                      trimmed.endsWith(QLatin1Char('!'));
    return (trimmed[0].isUpper() && words >= 2) || (words >= 3 && ends);
}

// A sentence by the stricter measure used for a table's Chinese entry, where a short name
// ("Code Agent", "Claude Code") may stand in both languages.
bool isLongEnglishSentence(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool ends = trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char('?')) ||
                      trimmed.endsWith(QLatin1Char('!'));
    return isEnglishSentence(text) &&
           (ends || trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() >= 3);
}

QString decodeEscapes(const QString& raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\') || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('u') && i + 4 < raw.size()) {
            out += QChar(raw.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else {
            out += next;
        }
    }
    return out;
}

// Blanks comments out and collects the string literals, joining adjacent pieces ("a" "b").
SourceFile readSource(const QString& root, const QString& path)
{
    QFile file(root + QLatin1Char('/') + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString code = QString::fromUtf8(file.readAll());
    SourceFile source{path, {}, {}};
    std::vector<Literal> pieces;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
            while (i < code.size() && code[i] != QLatin1Char('\n')) {
                code[i++] = QLatin1Char(' ');
            }
        } else if (c == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('*')) {
            while (i + 1 < code.size() && !(code[i] == QLatin1Char('*') && code[i + 1] == QLatin1Char('/'))) {
                if (code[i] != QLatin1Char('\n')) {
                    code[i] = QLatin1Char(' ');
                }
                ++i;
            }
            if (i + 1 < code.size()) {
                code[i] = code[i + 1] = QLatin1Char(' ');
                ++i;
            }
        } else if (c == QLatin1Char('#') && (i == 0 || code[i - 1] == QLatin1Char('\n'))) {
            // A preprocessor line (#include "...").
            while (i < code.size() && code[i] != QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QLatin1Char('"') && i > 0 && code[i - 1] == QLatin1Char('R')) {
            // A raw literal (SQL and the like): skipped whole.
            const qsizetype open = code.indexOf(QLatin1Char('('), i);
            const QString closing = QLatin1Char(')') + code.mid(i + 1, open - i - 1) + QLatin1Char('"');
            const qsizetype close = code.indexOf(closing, open);
            i = close < 0 ? code.size() : close + closing.size() - 1;
        } else if (c == QLatin1Char('\'')) {
            // A character literal ('"' included).
            ++i;
            while (i < code.size() && code[i] != QLatin1Char('\'')) {
                i += code[i] == QLatin1Char('\\') ? 2 : 1;
            }
        } else if (c == QLatin1Char('"')) {
            Literal piece;
            piece.begin = i;
            QString raw;
            ++i;
            while (i < code.size() && code[i] != QLatin1Char('"')) {
                if (code[i] == QLatin1Char('\\') && i + 1 < code.size()) {
                    raw += code[i++];
                }
                raw += code[i++];
            }
            piece.end = i + 1;
            piece.text = decodeEscapes(raw);
            pieces.push_back(piece);
        }
    }
    source.code = code;
    for (const Literal& piece : pieces) {
        if (!source.literals.empty()) {
            Literal& last = source.literals.back();
            const QString between = code.mid(last.end, piece.begin - last.end).trimmed();
            static const QRegularExpression prefix(QStringLiteral("^(u8|u|U|L)$"));
            if (between.isEmpty() || prefix.match(between).hasMatch()) {
                last.text += piece.text;
                last.end = piece.end;
                continue;
            }
        }
        source.literals.push_back(piece);
    }
    return source;
}

std::vector<SourceFile> applicationSources()
{
    const QString root = QStringLiteral(VELLOMARK_SOURCE_DIR "/Vellomark");
    std::vector<SourceFile> sources;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) {
        paths << it.next().mid(root.size() + 1);
    }
    paths.sort();
    for (const QString& path : paths) {
        sources.push_back(readSource(root, path));
    }
    return sources;
}

// The literals right before and after `index` are in the same list ("a", "b").
bool separatedByComma(const SourceFile& source, const Literal& first, const Literal& second)
{
    static const QRegularExpression prefix(QStringLiteral("^,\\s*(u8|u|U|L)?$"));
    return prefix.match(source.code.mid(first.end, second.begin - first.end).trimmed()).hasMatch();
}

// The identifier called with the literal as its first argument, or empty.
QString calledWith(const SourceFile& source, const Literal& literal)
{
    static const QRegularExpression call(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*\\(\\s*(u8|u|U|L)?$"));
    const QRegularExpressionMatch match = call.match(
        source.code.mid(qMax<qsizetype>(0, literal.begin - 80), qMin<qsizetype>(80, literal.begin)));
    return match.hasMatch() ? match.captured(1) : QString();
}

// The statement around the literal with the three before it (from the ';' or '}' that ends
// the fourth statement before it to the next ';'): enough to hold the `isChinese()` of
// `if (copy.isChinese()) { return ...; } return ...;`.
QString statementAround(const SourceFile& source, const Literal& literal)
{
    qsizetype from = literal.begin;
    for (int boundaries = 0; from > 0; --from) {
        const QChar c = source.code[from - 1];
        if ((c == QLatin1Char(';') || c == QLatin1Char('}')) && ++boundaries == 4) {
            break;
        }
    }
    qsizetype to = source.code.indexOf(QLatin1Char(';'), literal.end);
    if (to < 0) {
        to = source.code.size();
    }
    return source.code.mid(from, to - from);
}

int lineOf(const SourceFile& source, const Literal& literal)
{
    return int(source.code.left(literal.begin).count(QLatin1Char('\n'))) + 1;
}

QString where(const SourceFile& source, const Literal& literal)
{
    return source.path + QLatin1Char(':') + QString::number(lineOf(source, literal)) +
           QStringLiteral(": \"") + literal.text + QLatin1Char('"');
}

// One-language texts that the user never reads as interface text, each with why.
struct Exemption {
    const char* path;
    const char* text; // the whole literal
};
const Exemption kExemptions[] = {
    // Words the local extraction looks for in the user's text, and its placeholders.
    {"Capture/Core/MockAIClient.cpp", nullptr},
    {"Capture/Core/MockAIClient.h", nullptr},
    // The two language names, each in its own language in both interfaces.
    {"Settings/SettingsView.cpp", "中文"},
    // Command-line help.
    {"main.cpp", nullptr},
    // The exported data file, read by programs.
    {"Core/TaskDataExporter.cpp", nullptr},
    // Sample tasks: user data, not interface text.
    {"Core/TodoTask.cpp", nullptr},
    // Window names the conservative pause looks for.
    {"FlightReminders/Core/ConservativeReminderContext.cpp", nullptr},
    // Network-layer and answer-checking texts: classified and shown as BackendFailureText, or
    // kept for the log; server phrases matched in answers.
    {"Core/BackendRequest.cpp", nullptr},
    {"Core/BackendRequest.h", nullptr},
    {"Capture/Core/HTTPAIClient.cpp", "The network is not available."},
    {"FriendReminders/Service/HTTPFriendReminderClient.cpp", nullptr},
    // The messages of the friend client's failed exchanges: shown as BackendFailureText.
    {"FriendReminders/Service/HTTPFriendReminderClient.h", nullptr},
    // The hook installer's own descriptions go to the log; the interface shows
    // AppCopy::agentHookProblem.
    {"AgentMonitoring/Core/AgentHookInstaller.cpp", nullptr},
    // The platform layer's texts go to the log.
    {"Platform/", nullptr},
    // Database statements.
    {"Core/CoreDataLocalStore.cpp", nullptr},
    // Stored data or answers that cannot be read: logged, or shown as BackendFailureText.
    {"Core/AIWebResult.h", nullptr},
    {"CalendarImport/Core/CalendarImportCandidateState.cpp", nullptr},
    {"CalendarImport/Core/CalendarImportMemoryStore.cpp", nullptr},
    // A newer stored schema is not reported.
    {"Core/LocalMigrationCoordinator.cpp", nullptr},
    // The extraction answer's checks, worded by their causes in CaptureFlowText::describe.
    {"Core/TaskCandidateSchema.cpp", nullptr},
    // Key names as a Chinese screen reader says them; in English the keys' own labels are said.
    {"Core/ShortcutKeyToken.cpp", nullptr},
    // The recognition service tells that its engine is unavailable in English in both
    // interfaces.
    {"Capture/VisionOCRService.cpp",
     "Text recognition is unavailable on this computer. Use Paste Text to continue."},
    // Product names, the same in both languages.
    {"Core/AgentRun.cpp", "Claude Code"},
    {"Settings/SettingsViewExport.cpp", "Apple Reminders"},
};

bool isExempt(const SourceFile& source, const Literal& literal)
{
    for (const Exemption& exemption : kExemptions) {
        const QString path = QString::fromUtf8(exemption.path);
        const bool pathMatches =
            path.endsWith(QLatin1Char('/')) ? source.path.startsWith(path) : source.path == path;
        if (pathMatches && (!exemption.text || literal.text == QString::fromUtf8(exemption.text))) {
            return true;
        }
    }
    return false;
}

struct Findings {
    QStringList emptyEntries;
    QStringList hanInEnglish;
    QStringList englishOnlyInChinese;
    QStringList oneLanguageOnly;
    int tableEntries = 0;
};

Findings walk(const std::vector<SourceFile>& sources)
{
    Findings findings;
    // The functions that take a text pair: any call whose second literal argument is Chinese.
    QSet<QString> pairFunctions{QStringLiteral("pick"), QStringLiteral("settingsText")};
    for (const SourceFile& source : sources) {
        for (size_t i = 0; i + 1 < source.literals.size(); ++i) {
            const Literal& first = source.literals[i];
            const Literal& second = source.literals[i + 1];
            if (separatedByComma(source, first, second) && hasHan(second.text) && !hasHan(first.text)) {
                const QString function = calledWith(source, first);
                if (!function.isEmpty()) {
                    pairFunctions.insert(function);
                }
            }
        }
    }
    for (const SourceFile& source : sources) {
        std::vector<bool> inTable(source.literals.size(), false);
        for (size_t i = 0; i + 1 < source.literals.size(); ++i) {
            const Literal& english = source.literals[i];
            const Literal& chinese = source.literals[i + 1];
            if (!separatedByComma(source, english, chinese)) {
                continue;
            }
            const bool pairCall = pairFunctions.contains(calledWith(source, english));
            if (!pairCall && !hasHan(chinese.text) && !hasHan(english.text)) {
                continue;
            }
            if (!pairCall && hasHan(english.text)) {
                continue; // e.g. {"紧急", "今天"}: two Chinese words, checked one by one below
            }
            ++findings.tableEntries;
            inTable[i] = inTable[i + 1] = true;
            // The row's leading fields ({"code", "English", "中文"}) belong to the table too.
            for (size_t j = i; j > 0 && separatedByComma(source, source.literals[j - 1], source.literals[j]);
                 --j) {
                inTable[j - 1] = true;
            }
            if (english.text.trimmed().isEmpty() || chinese.text.trimmed().isEmpty()) {
                findings.emptyEntries << where(source, english);
            }
            if (hasHan(english.text)) {
                findings.hanInEnglish << where(source, english);
            }
            if (!hasHan(chinese.text) && isLongEnglishSentence(chinese.text)) {
                findings.englishOnlyInChinese << where(source, chinese);
            }
        }
        for (size_t i = 0; i < source.literals.size(); ++i) {
            const Literal& literal = source.literals[i];
            if (inTable[i] || isExempt(source, literal)) {
                continue;
            }
            const bool han = hasHan(literal.text);
            if (!han && !isEnglishSentence(literal.text)) {
                continue;
            }
            // One side of a language branch: `copy.isChinese() ? ... : ...`, `if (isChinese())`.
            if (statementAround(source, literal).contains(QStringLiteral("Chinese"))) {
                continue;
            }
            findings.oneLanguageOnly << where(source, literal);
        }
    }
    return findings;
}

std::string listed(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

TEST(InterfaceTextTablesTest, EveryTextHasAnEnglishAndAChineseEntry)
{
    const std::vector<SourceFile> sources = applicationSources();
    ASSERT_GT(sources.size(), 100u) << "the application's sources were not found";
    const Findings findings = walk(sources);
    EXPECT_GT(findings.tableEntries, 500);
    EXPECT_TRUE(findings.emptyEntries.isEmpty()) << "empty entries:\n" << listed(findings.emptyEntries);
    EXPECT_TRUE(findings.hanInEnglish.isEmpty()) << "Chinese in the English entry:\n"
                                                 << listed(findings.hanInEnglish);
    EXPECT_TRUE(findings.englishOnlyInChinese.isEmpty()) << "English sentences as the Chinese entry:\n"
                                                         << listed(findings.englishOnlyInChinese);
    EXPECT_TRUE(findings.oneLanguageOnly.isEmpty()) << "texts in one language only:\n"
                                                    << listed(findings.oneLanguageOnly);
}

// The walk itself, on small sources that show each fault.
TEST(InterfaceTextTablesTest, TheWalkFindsEachKindOfFault)
{
    struct Case {
        const char* name;
        const char* code;
        int empty, hanInEnglish, englishOnly, oneLanguage;
    };
    const Case cases[] = {
        {"a good pair", R"(x = copy.pick("Save the task.", "保存任务。");)", 0, 0, 0, 0},
        {"an empty Chinese entry", R"(x = copy.pick("Save", "");)", 1, 0, 0, 0},
        {"Chinese as the English entry", R"(x = copy.pick("保存", "保存");)", 0, 1, 0, 0},
        {"an English sentence as the Chinese entry",
         R"(x = copy.pick("Save the task.", "保存"); y = copy.pick("Open the file now", "Open the file now");)",
         0, 0, 1, 0},
        {"a Chinese text alone", R"(static const QString kTitle = QStringLiteral("打开来源 Agent");)", 0, 0,
         0, 1},
        {"an English sentence alone", R"(return QStringLiteral("Capture was cancelled.");)", 0, 0, 0, 1},
        {"a language branch",
         "if (copy.isChinese()) {\n return n + QStringLiteral(u\" 个任务\");\n}\n"
         "return n + QStringLiteral(\" tasks were found.\");",
         0, 0, 0, 0},
        {"a table row", R"(const Row rows[] = {{"code", "Invite code is required.", "请输入邀请码。"}};)", 0,
         0, 0, 0},
        {"codes and comments",
         "log(QStringLiteral(\"capture_pipeline_failed\")); // Capture was cancelled here.", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("View.cpp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.code);
        file.close();
        const Findings findings = walk({readSource(folder.path(), QStringLiteral("View.cpp"))});
        EXPECT_EQ(findings.emptyEntries.size(), c.empty) << listed(findings.emptyEntries);
        EXPECT_EQ(findings.hanInEnglish.size(), c.hanInEnglish) << listed(findings.hanInEnglish);
        EXPECT_EQ(findings.englishOnlyInChinese.size(), c.englishOnly)
            << listed(findings.englishOnlyInChinese);
        EXPECT_EQ(findings.oneLanguageOnly.size(), c.oneLanguage) << listed(findings.oneLanguageOnly);
    }
}

} // namespace

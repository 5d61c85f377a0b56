/*
 * Builds the sentence that names the calendars a fetch left out, each with its reason, in English
 * or Chinese. line takes the first few entries, passes each name through shownName and each reason
 * through reasonText, and joins them with a count of the rest. shownName first replaces control
 * characters, then shortens, then isolates, so lengths are measured on the text that will be seen.
 * Nothing here keeps state between calls.
 */
#include "Today/Core/CalendarLeftOutText.h"

#include "Core/OutsideText.h"
#include "Core/TextMetrics.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace vellomark::CalendarLeftOutText {

namespace {

// Signs the fonts draw: ↵ for a line break (the interface's font has it), the replacement
// character for any other control (the fallback font every fontconfig system has). No font
// here has the control pictures (␤, ␉), which would show as empty boxes.
constexpr char16_t kLineBreakSign = 0x21B5;
constexpr char16_t kReplacementCharacter = 0xFFFD;

QString visibleCharacters(const QString& name)
{
    QString shown = name;
    // Each UTF-16 unit is replaced by exactly one other, so the string keeps its size; a CR LF
    // pair therefore shows as two signs.
    for (QChar& c : shown) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\r' || code == 0x0B || code == 0x0C || code == 0x85 ||
            code == 0x2028 || code == 0x2029) {
            c = QChar(kLineBreakSign);
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            c = QChar(kReplacementCharacter);
        }
    }
    return shown;
}

QString reasonText(CalendarSkippedSource::Reason reason, const AppCopy& copy)
{
    using Reason = CalendarSkippedSource::Reason;
    switch (reason) {
    case Reason::NotFound:
        return copy.pick("not found", "未找到");
    case Reason::Unreadable:
        return copy.pick("cannot be read", "无法读取");
    case Reason::NotPlainFile:
        return copy.pick("not a plain file", "不是普通文件");
    case Reason::TooManyItems:
        return copy.pick("more than 1,000 items today", "今日条目超过 1000 条");
    case Reason::TooLarge:
        return copy.pick("larger than 16 MB", "大于 16 MB");
    case Reason::TooDeep:
        return copy.pick("nested too deeply", "嵌套过深");
    // Leaves the switch for the general text at the end, which also covers a value that matches no
    // case.
    case Reason::TooComplex:
        break;
    case Reason::NotICalendar:
        return copy.pick("not an iCalendar file", "不是 iCalendar 文件");
    }
    return copy.pick("too many parts, lines too long or too slow to read", "组件过多、行过长或读取过慢");
}

} // namespace

QString shownName(const QString& name)
{
    const QString visible = visibleCharacters(name);
    const qsizetype length = graphemeCount(visible);
    if (length <= kNameLength) {
        return isolatedText(visible);
    }
    // The beginning tells the file, the end its kind and number ("….ics", "…-2026.ics").
    const qsizetype tail = (kNameLength - 1) / 2;
    // With a limit of 40 the tail gets 19 characters and the head 20, and the ellipsis fills the
    // last place.
    const qsizetype head = kNameLength - 1 - tail;
    // Turns a count of visible characters into a UTF-16 position for mid: in a name of 50
    // characters the tail starts after the first 31. Cutting by units instead could split a
    // surrogate pair or a combined character.
    const qsizetype tailStart = graphemePrefix(visible, length - tail).size();
    return isolatedText(graphemePrefix(visible, head) + QChar(0x2026) + visible.mid(tailStart));
}

QString line(const std::vector<CalendarSkippedSource>& skipped, const AppCopy& copy)
{
    if (skipped.empty()) {
        return {};
    }
    const std::size_t named = std::min(skipped.size(), static_cast<std::size_t>(kNamesShown));
    QStringList parts;
    for (std::size_t index = 0; index < named; ++index) {
        const QString name = shownName(skipped[index].name);
        const QString why = reasonText(skipped[index].reason, copy);
        parts << (copy.isChinese() ? name + QStringLiteral(u"（") + why + QStringLiteral(u"）")
                                   : name + QStringLiteral(" (") + why + QLatin1Char(')'));
    }
    // With 15 calendars and 3 named this is 12, and the English ends in "; and 12 more". With 3 or
    // fewer it is 0 and the count is left out.
    const qsizetype more = static_cast<qsizetype>(skipped.size() - named);
    // The Chinese counts every calendar ("等 15 个"), the English those not named.
    return copy.isChinese()
               ? QStringLiteral(u"未导入：") + parts.join(QStringLiteral(u"；")) +
                     (more > 0 ? QStringLiteral(u"等 %1 个").arg(skipped.size()) : QString()) +
                     QStringLiteral(u"。")
               : QStringLiteral("Not imported: ") + parts.join(QStringLiteral("; ")) +
                     (more > 0 ? QStringLiteral("; and %1 more").arg(QLocale(QLocale::English).toString(more))
                               : QString()) +
                     QLatin1Char('.');
}

} // namespace vellomark::CalendarLeftOutText

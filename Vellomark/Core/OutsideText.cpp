#include "Core/OutsideText.h"

#include "Core/TextMetrics.h"

namespace vellomark {

namespace {

constexpr char16_t kLeftToRightEmbedding = 0x202A;
constexpr char16_t kRightToLeftOverride = 0x202E;
constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// LRE, RLE, PDF, LRO, RLO.
bool isEmbeddingOrOverride(char16_t c)
{
    return c >= kLeftToRightEmbedding && c <= kRightToLeftOverride;
}

// LRI, RLI, FSI.
bool opensIsolate(char16_t c)
{
    return c >= kLeftToRightIsolate && c <= kFirstStrongIsolate;
}

// Whether `text` holds anything that can take part in right-to-left ordering: a strong
// right-to-left letter, an Arabic number or a directional control. Text without any stays in
// the order it was written among the interface's left-to-right texts, isolated or not.
bool mayReorder(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString boundedText(const QString& text, qsizetype maxCount)
{
    if (maxCount <= 0) {
        return {};
    }
    const QString head = graphemePrefix(text, maxCount);
    if (head.size() == text.size()) {
        return text;
    }
    return graphemePrefix(head, maxCount - 1) + QChar(0x2026);
}

QString isolatedText(const QString& text)
{
    // Nothing to isolate; the marks would also cost every font that draws them a search of
    // the fallback fonts, as no interface font has a glyph for them.
    if (!mayReorder(text)) {
        return text;
    }
    QString isolated;
    isolated.reserve(text.size() + 2);
    isolated.append(QChar(kFirstStrongIsolate));
    qsizetype open = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (isEmbeddingOrOverride(unit)) {
            continue;
        }
        if (opensIsolate(unit)) {
            ++open;
        } else if (unit == kPopDirectionalIsolate) {
            if (open == 0) {
                continue;
            }
            --open;
        }
        isolated.append(c);
    }
    isolated.append(QString(open + 1, QChar(kPopDirectionalIsolate)));
    return isolated;
}

} // namespace vellomark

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
    if (text.isEmpty()) {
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

#include "Capture/OCRResultAssembly.h"

#include <QStringList>

namespace vellomark {

namespace {

// Scripts written without spaces between words, and their punctuation.
bool isSpacelessScript(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF)       // CJK radicals
           || (c >= 0x3000 && c <= 0x30FF)    // CJK punctuation, kana
           || (c >= 0x3100 && c <= 0x312F)    // bopomofo
           || (c >= 0x31C0 && c <= 0x31FF)    // strokes, kana extensions
           || (c >= 0x3400 && c <= 0x4DBF)    // extension A
           || (c >= 0x4E00 && c <= 0x9FFF)    // unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF)    // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)    // compatibility forms
           || (c >= 0xFF00 && c <= 0xFF60)    // full-width forms
           || (c >= 0xFF61 && c <= 0xFF9F)    // half-width kana
           || (c >= 0x20000 && c <= 0x3134F); // supplementary ideographs
}

char32_t firstCodePoint(const QString& text)
{
    const auto codePoints = text.toUcs4();
    return codePoints.isEmpty() ? 0 : codePoints.front();
}

char32_t lastCodePoint(const QString& text)
{
    const auto codePoints = text.toUcs4();
    return codePoints.isEmpty() ? 0 : codePoints.back();
}

} // namespace

QString joinRecognizedWords(const std::vector<RecognizedWord>& words)
{
    QString line;
    for (const auto& word : words) {
        if (word.text.isEmpty()) {
            continue;
        }
        if (!line.isEmpty() &&
            !(isSpacelessScript(lastCodePoint(line)) && isSpacelessScript(firstCodePoint(word.text)))) {
            line += QLatin1Char(' ');
        }
        line += word.text;
    }
    return line;
}

QRectF normalizedBoundingBox(const QRect& box, const QSize& imageSize)
{
    if (imageSize.width() <= 0 || imageSize.height() <= 0 || box.isEmpty()) {
        return {};
    }
    const qreal width = imageSize.width();
    const qreal height = imageSize.height();
    const qreal bottom = box.y() + box.height();
    return {box.x() / width, (height - bottom) / height, box.width() / width, box.height() / height};
}

OCRResult assembleOCRResult(const std::vector<RecognizedLine>& lines, const QSize& imageSize)
{
    OCRResult result;
    QStringList texts;
    for (const auto& line : lines) {
        const QString text = joinRecognizedWords(line.words);
        if (text.isEmpty()) {
            continue;
        }
        result.blocks.push_back({text, line.confidence, normalizedBoundingBox(line.box, imageSize)});
        texts << text;
    }
    result.text = texts.join(QLatin1Char('\n')).trimmed();
    return result;
}

} // namespace vellomark

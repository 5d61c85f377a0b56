#pragma once

#include "Core/OCRResult.h"
#include "Platform/TextRecognitionEngine.h"

#include <QSize>

#include <vector>

namespace vellomark {

// Joins the words of one line: a space between two words, none where both neighbouring
// characters are Chinese or Japanese script or full-width punctuation (the recogniser
// splits CJK text into single characters, which are written without spaces).
QString joinRecognizedWords(const std::vector<RecognizedWord>& words);

// A pixel box (top-left origin) of an image of `imageSize` as fractions of the image,
// bottom-left origin.
QRectF normalizedBoundingBox(const QRect& box, const QSize& imageSize);

// The result for the engine's lines on an image of `imageSize`: one block per line, the
// text of the blocks joined by line feeds and trimmed at both ends.
OCRResult assembleOCRResult(const std::vector<RecognizedLine>& lines, const QSize& imageSize);

} // namespace vellomark

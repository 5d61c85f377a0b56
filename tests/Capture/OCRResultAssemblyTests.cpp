#include "Capture/OCRImagePreparation.h"
#include "Capture/OCRResultAssembly.h"
#include "support/RenderedText.h"

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

RecognizedWord word(const char* text)
{
    return {QString::fromUtf8(text), 0.9, {}};
}

} // namespace

TEST(OCRResultAssemblyTest, WordsAreJoinedWithSpacesExceptBetweenCJKCharacters)
{
    struct Case {
        std::vector<RecognizedWord> words;
        const char* expected;
    };
    const Case cases[] = {
        {{word("Meeting"), word("at"), word("3:30")}, "Meeting at 3:30"},
        {{word("明天"), word("下"), word("午"), word("开会")}, "明天下午开会"},
        {{word("提交"), word("季度"), word("report"), word("by"), word("周五")}, "提交季度 report by 周五"},
        {{word("会议"), word("，"), word("然后"), word("。")}, "会议，然后。"},
        {{word("Q3"), word("季度")}, "Q3 季度"},
        {{word("カタカナ"), word("漢字")}, "カタカナ漢字"},
        {{word(""), word("alone"), word("")}, "alone"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinRecognizedWords(c.words), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(OCRResultAssemblyTest, BoxesBecomeFractionsFromTheBottomLeft)
{
    EXPECT_EQ(normalizedBoundingBox(QRect(20, 10, 100, 30), QSize(200, 100)), QRectF(0.1, 0.6, 0.5, 0.3));
    EXPECT_EQ(normalizedBoundingBox(QRect(0, 0, 200, 100), QSize(200, 100)), QRectF(0, 0, 1, 1));
    EXPECT_EQ(normalizedBoundingBox(QRect(0, 0, 10, 10), QSize(0, 100)), QRectF());
    EXPECT_EQ(normalizedBoundingBox(QRect(), QSize(200, 100)), QRectF());
}

TEST(OCRResultAssemblyTest, ResultHasOneBlockPerLineAndTrimmedText)
{
    const std::vector<RecognizedLine> lines{
        {{word("First"), word("line")}, 0.93, QRect(0, 0, 100, 20)},
        {{word("")}, 0.2, QRect(0, 20, 100, 20)}, // nothing readable: left out
        {{word("第二行")}, 0.41, QRect(0, 50, 50, 50)},
    };
    const OCRResult result = assembleOCRResult(lines, QSize(100, 100));
    EXPECT_EQ(result.text, QStringLiteral("First line\n第二行"));
    ASSERT_EQ(result.blocks.size(), 2u);
    EXPECT_EQ(result.blocks[0], (OCRTextBlock{QStringLiteral("First line"), 0.93, QRectF(0, 0.8, 1, 0.2)}));
    EXPECT_EQ(result.blocks[1], (OCRTextBlock{QStringLiteral("第二行"), 0.41, QRectF(0, 0, 0.5, 0.5)}));
    EXPECT_EQ(assembleOCRResult({}, QSize(10, 10)), OCRResult{});
}

TEST(OCRImagePreparationTest, DarkBackgroundsAreInvertedAndSmallTextEnlarged)
{
    struct Case {
        int pixelSize;
        bool dark;
        double expectedScale;
    };
    const Case cases[] = {{10, false, 2}, {11, true, 2}, {16, false, 1}, {24, true, 1}, {7, false, 3}};
    for (const auto& c : cases) {
        const auto rendered =
            test::renderTextImage({{QStringLiteral("Sample text 示例文本")}, c.pixelSize, c.dark});
        const auto prepared = prepareImageForRecognition(rendered.image);
        EXPECT_EQ(prepared.inverted, c.dark) << c.pixelSize;
        EXPECT_EQ(prepared.scale, c.expectedScale) << c.pixelSize;
        EXPECT_EQ(prepared.pixelsPerInch, qRound(96 * c.expectedScale)) << c.pixelSize;
        EXPECT_EQ(prepared.image.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(prepared.image.size(), rendered.image.size() * c.expectedScale);
        EXPECT_NEAR(prepared.estimatedLineHeight, c.pixelSize, 2) << c.pixelSize;
        // Background light after preparation.
        EXPECT_GT(dominantGreyLevel(prepared.image), 200);
    }
}

TEST(OCRImagePreparationTest, EdgeCases)
{
    EXPECT_TRUE(prepareImageForRecognition(QImage()).image.isNull());

    // A blank image has no lines and is left at its size.
    QImage blank(300, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto preparedBlank = prepareImageForRecognition(blank);
    EXPECT_EQ(preparedBlank.estimatedLineHeight, 0);
    EXPECT_EQ(preparedBlank.scale, 1);

    // Transparent pixels read as white paper, not as a black background.
    QImage transparent(50, 50, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    EXPECT_FALSE(prepareImageForRecognition(transparent).inverted);

    // Small text in an image already past the size limit is not enlarged.
    QImage huge(12000, 2400, QImage::Format_Grayscale8);
    huge.fill(255);
    for (int y = 100; y < 2400; y += 20) {
        for (int row = y; row < y + 10; ++row) {
            std::fill_n(huge.scanLine(row) + 100, 5000, 0);
        }
    }
    const auto preparedHuge = prepareImageForRecognition(huge);
    EXPECT_EQ(preparedHuge.estimatedLineHeight, 10);
    EXPECT_EQ(preparedHuge.scale, 1);
    EXPECT_EQ(preparedHuge.image.size(), huge.size());

    const std::pair<int, double> factors[] = {{0, 1}, {-3, 1}, {5, 3},  {8, 3},
                                              {9, 2}, {13, 2}, {14, 1}, {40, 1}};
    for (const auto& [height, factor] : factors) {
        EXPECT_EQ(recognitionUpscaleFactor(height), factor) << height;
    }
}

#include "Capture/OCRImagePreparation.h"
#include "Capture/OCRResultAssembly.h"
#include "support/RenderedText.h"

#include <QPainter>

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
        EXPECT_EQ(prepared.originalSize, rendered.image.size());
        EXPECT_EQ(prepared.content.size(), rendered.image.size() * c.expectedScale) << c.pixelSize;
        const int margin = recognitionMargin(qRound(prepared.estimatedLineHeight * c.expectedScale));
        EXPECT_EQ(prepared.content.topLeft(), QPoint(margin, margin)) << c.pixelSize;
        EXPECT_EQ(prepared.image.size(), prepared.content.size() + 2 * QSize(margin, margin)) << c.pixelSize;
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
    EXPECT_EQ(preparedHuge.content.size(), huge.size());

    // A single pixel still gets its margin.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    const auto preparedDot = prepareImageForRecognition(dot);
    EXPECT_EQ(preparedDot.content, QRect(12, 12, 1, 1));
    EXPECT_EQ(preparedDot.image.size(), QSize(25, 25));

    const std::pair<int, double> factors[] = {{0, 1}, {-3, 1}, {5, 3},  {8, 3},
                                              {9, 2}, {13, 2}, {14, 1}, {40, 1}};
    for (const auto& [height, factor] : factors) {
        EXPECT_EQ(recognitionUpscaleFactor(height), factor) << height;
    }
    // Half a line, at least 12 pixels.
    const std::pair<int, int> margins[] = {{0, 12},  {-5, 12}, {20, 12}, {24, 12},
                                           {25, 12}, {27, 13}, {80, 40}};
    for (const auto& [height, margin] : margins) {
        EXPECT_EQ(recognitionMargin(height), margin) << height;
    }
}

TEST(OCRImagePreparationTest, TheMarginContinuesTheBackgroundAtTheImagesBorder)
{
    struct Case {
        const char* name;
        QColor paper;
        QColor ink;
        // The grey level expected in the margin after preparation.
        int margin;
    };
    const Case cases[] = {
        {"light grey paper", QColor(200, 200, 200), Qt::black, 200},
        {"white paper, grey ink", Qt::white, QColor(90, 90, 90), 255},
        {"dark paper, inverted", QColor(40, 40, 40), QColor(230, 230, 230), 215},
    };
    for (const auto& c : cases) {
        // Ink touches every edge and covers much of the border.
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(c.paper);
        QPainter painter(&image);
        painter.fillRect(0, 0, 30, 60, c.ink);
        painter.fillRect(100, 0, 20, 10, c.ink);
        painter.fillRect(60, 50, 10, 10, c.ink);
        painter.end();
        const auto prepared = prepareImageForRecognition(image);
        ASSERT_FALSE(prepared.content.isEmpty()) << c.name;
        EXPECT_EQ(borderGreyLevel(prepared.image), c.margin) << c.name;
        const int corner = prepared.image.constScanLine(0)[0];
        const int side =
            prepared.image.constScanLine(prepared.image.height() / 2)[prepared.image.width() - 1];
        EXPECT_EQ(corner, c.margin) << c.name;
        EXPECT_EQ(side, c.margin) << c.name;
        // The original lies unchanged in the middle.
        QImage expected = image.convertToFormat(QImage::Format_Grayscale8);
        if (prepared.inverted) {
            expected.invertPixels();
        }
        EXPECT_EQ(prepared.image.copy(prepared.content), expected) << c.name;
    }
}

TEST(OCRImagePreparationTest, BoxesOnThePreparedImageMapBackToTheOriginal)
{
    PreparedRecognitionImage plain;
    plain.content = QRect(12, 12, 200, 100);
    plain.originalSize = QSize(200, 100);
    PreparedRecognitionImage enlarged;
    enlarged.content = QRect(15, 15, 400, 200);
    enlarged.originalSize = QSize(200, 100);
    struct Case {
        const char* name;
        const PreparedRecognitionImage& prepared;
        QRect box;
        QRect expected;
    };
    const Case cases[] = {
        {"inside", plain, QRect(32, 22, 50, 20), QRect(20, 10, 50, 20)},
        {"the whole content", plain, QRect(12, 12, 200, 100), QRect(0, 0, 200, 100)},
        {"over the top-left margin", plain, QRect(2, 4, 30, 30), QRect(0, 0, 20, 22)},
        {"over the bottom-right margin", plain, QRect(190, 100, 40, 30), QRect(178, 88, 22, 12)},
        {"the whole padded image", plain, QRect(0, 0, 224, 124), QRect(0, 0, 200, 100)},
        {"only margin", plain, QRect(0, 0, 12, 124), QRect()},
        {"past the far edge", plain, QRect(212, 20, 10, 10), QRect()},
        {"empty", plain, QRect(), QRect()},
        {"enlarged, even", enlarged, QRect(35, 25, 40, 20), QRect(10, 5, 20, 10)},
        {"enlarged, odd edges grow outwards", enlarged, QRect(36, 26, 41, 21), QRect(10, 5, 21, 11)},
        {"enlarged, over the margin", enlarged, QRect(5, 205, 30, 30), QRect(0, 95, 10, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.prepared.boxInOriginal(c.box), c.expected) << c.name;
    }

    const std::vector<RecognizedLine> lines{{{{QStringLiteral("Pay"), 0.9, QRect(35, 25, 40, 20)},
                                              {QStringLiteral("rent"), 0.9, QRect(85, 25, 60, 20)}},
                                             0.9,
                                             QRect(35, 25, 110, 20)}};
    const auto mapped = enlarged.linesInOriginal(lines);
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0].box, QRect(10, 5, 55, 10));
    EXPECT_EQ(mapped[0].words[0].box, QRect(10, 5, 20, 10));
    EXPECT_EQ(mapped[0].words[1].box, QRect(35, 5, 30, 10));
    EXPECT_EQ(mapped[0].words[1].text, QStringLiteral("rent"));
}

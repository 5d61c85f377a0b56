#include "Platform/QtScreenSnapshotSource.h"
#include "Platform/TesseractEngine.h"
#include "support/FakeScreenSnapshotSource.h"
#include "support/RenderedText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace vellomark;

TEST(TesseractEngineTest, ReadsLinesOfWordsWithConfidencesAndBoxes)
{
    const auto rendered = test::renderTextImage(
        {{QStringLiteral("Pay the electricity bill"), QStringLiteral("明天开会")}, 24, false});
    const auto lines = TesseractEngine::shared()->recognize({rendered.image}, {});
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2u);
    QStringList english;
    for (const auto& word : (*lines)[0].words) {
        english << word.text;
        EXPECT_GE(word.confidence, 0.0);
        EXPECT_LE(word.confidence, 1.0);
        EXPECT_TRUE((*lines)[0].box.contains(word.box)) << word.text.toStdString();
    }
    EXPECT_EQ(english, (QStringList{"Pay", "the", "electricity", "bill"}));
    EXPECT_TRUE(rendered.lineBoxes[0].intersects((*lines)[0].box));
    EXPECT_TRUE(rendered.lineBoxes[1].intersects((*lines)[1].box));
    QString chinese;
    for (const auto& word : (*lines)[1].words) {
        chinese += word.text;
    }
    EXPECT_EQ(chinese, QStringLiteral("明天开会"));
}

TEST(TesseractEngineTest, StopsThroughItsProgressMonitorAndForgetsTheImage)
{
    QStringList text;
    for (int i = 0; i < 30; ++i) {
        text << QStringLiteral("Paragraph line %1 with several words").arg(i);
    }
    const auto rendered = test::renderTextImage({text, 16, false});
    std::atomic<int> asked = 0;
    // Let the run start, then ask it to stop from inside the recognition.
    const auto stopped = TesseractEngine::shared()->recognize({rendered.image}, [&] { return ++asked > 2; });
    EXPECT_FALSE(stopped.has_value());
    EXPECT_GT(asked.load(), 2);

    // The stopped run leaves nothing behind for the next image.
    const auto next = TesseractEngine::shared()->recognize(
        {test::renderTextImage({{QStringLiteral("Fresh start")}, 20}).image}, {});
    ASSERT_TRUE(next.has_value());
    ASSERT_EQ(next->size(), 1u);
    ASSERT_EQ((*next)[0].words.size(), 2u);
    EXPECT_EQ((*next)[0].words[1].text, QStringLiteral("start"));
}

TEST(TesseractEngineTest, ReleasedModelsLoadAgainForTheNextRecognition)
{
    const auto image = test::renderTextImage({{QStringLiteral("Fresh start")}, 20}).image;
    auto words = [](const std::optional<std::vector<RecognizedLine>>& lines) {
        QStringList found;
        for (const auto& line : lines.value_or(std::vector<RecognizedLine>{})) {
            for (const auto& word : line.words) {
                found << word.text;
            }
        }
        return found;
    };
    // English alone: the loading and freeing are the same for every language, and cheaper.
    TesseractEngine engine({QStringLiteral("eng"), {}});
    ASSERT_TRUE(engine.loadModels());
    EXPECT_EQ(words(engine.recognize({image}, {})), (QStringList{"Fresh", "start"}));
    engine.releaseModels();
    engine.releaseModels(); // nothing left to free
    // The next recognition sets the models up again by itself, and reads the same.
    EXPECT_EQ(words(engine.recognize({image}, {})), (QStringList{"Fresh", "start"}));
}

TEST(TesseractEngineTest, OddImagesAndMissingLanguageData)
{
    EXPECT_EQ(TesseractEngine::shared()->recognize({QImage()}, {}), std::vector<RecognizedLine>{});
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    const auto tiny = TesseractEngine::shared()->recognize({dot}, {});
    ASSERT_TRUE(tiny.has_value());
    EXPECT_TRUE(tiny->empty());

    QTemporaryDir empty;
    TesseractEngine missing({QStringLiteral("eng+chi_sim"), empty.path()});
    EXPECT_FALSE(missing.loadModels());
    try {
        missing.recognize({dot}, {});
        FAIL() << "no error";
    } catch (const TextRecognitionFailure& failure) {
        EXPECT_EQ(failure.kind(), TextRecognitionFailure::Kind::Unavailable);
    }
}

TEST(QtScreenSnapshotSourceTest, DescribesAndReadsQtsScreens)
{
    QtScreenSnapshotSource source;
    const auto screens = source.screens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    // Without RandR outputs (here: the offscreen platform) screens are numbered from 1.
    EXPECT_EQ(screens[0].displayID, 1u);
    EXPECT_TRUE(screens[0].isPrimary);
    EXPECT_EQ(screens[0].geometry, QGuiApplication::primaryScreen()->geometry());
    const QImage image = source.snapshot(1);
    EXPECT_EQ(image.size(), screens[0].geometry.size() * screens[0].devicePixelRatio);
    EXPECT_TRUE(source.snapshot(4242).isNull());
}

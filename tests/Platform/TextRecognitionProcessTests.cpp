#include "Platform/AppPaths.h"
#include "Platform/TextRecognitionModule.h"
#include "Platform/TextRecognitionProcess.h"
#include "Platform/TextRecognitionWire.h"
#include "support/RenderedText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace vellomark;

namespace {

QStringList words(const std::optional<std::vector<RecognizedLine>>& lines)
{
    QStringList found;
    for (const auto& line : lines.value_or(std::vector<RecognizedLine>{})) {
        for (const auto& word : line.words) {
            found << word.text;
        }
    }
    return found;
}

bool processGone(pid_t pid)
{
    // Reaped by the engine: not even a zombie is left.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

QString program()
{
    return AppPaths::modulePath(QString::fromLatin1(TextRecognitionModule::fileName()));
}

TextRecognitionFailure::Kind failureKind(TextRecognitionEngine& engine, const TextRecognitionRequest& request)
{
    try {
        engine.recognize(request, {});
    } catch (const TextRecognitionFailure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no failure";
    return TextRecognitionFailure::Kind::Failed;
}

} // namespace

TEST(TextRecognitionProcessTest, TheReleaseEndsTheProcessAndTheNextRecognitionStartsAnother)
{
    const auto image = test::renderTextImage({{QStringLiteral("Fresh start")}, 20}).image;
    TextRecognitionProcess engine(program());
    EXPECT_FALSE(engine.isRunning());
    ASSERT_TRUE(engine.loadModels());
    const pid_t first = engine.processId();
    ASSERT_GT(first, 0);
    EXPECT_EQ(words(engine.recognize({image}, {})), (QStringList{"Fresh", "start"}));
    EXPECT_EQ(engine.processId(), first); // the models stay in place between recognitions

    engine.releaseModels();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(processGone(first));
    engine.releaseModels(); // nothing left to end

    // The next recognition loads the models again, in a new process, and reads the same.
    EXPECT_EQ(words(engine.recognize({image}, {})), (QStringList{"Fresh", "start"}));
    EXPECT_TRUE(engine.isRunning());
    EXPECT_NE(engine.processId(), first);
    const pid_t second = engine.processId();
    engine.releaseModels();
    EXPECT_TRUE(processGone(second));
}

TEST(TextRecognitionProcessTest, StopsARecognitionUnderWayAndKeepsTheProcess)
{
    QStringList text;
    for (int i = 0; i < 30; ++i) {
        text << QStringLiteral("Paragraph line %1 with several words").arg(i);
    }
    const auto rendered = test::renderTextImage({text, 16, false});
    TextRecognitionProcess engine(program());
    ASSERT_TRUE(engine.loadModels());
    const pid_t pid = engine.processId();
    int asked = 0;
    // Asked before the image is handed over and then while the process reads it.
    EXPECT_FALSE(engine.recognize({rendered.image}, [&] { return ++asked > 1; }).has_value());
    EXPECT_GT(asked, 1);
    EXPECT_FALSE(engine.recognize({rendered.image}, [] { return true; }).has_value());

    // A stop that arrives after the answer leaves nothing behind for the next image.
    EXPECT_EQ(
        words(engine.recognize({test::renderTextImage({{QStringLiteral("Fresh start")}, 20}).image}, {})),
        (QStringList{"Fresh", "start"}));
    EXPECT_EQ(engine.processId(), pid);
}

TEST(TextRecognitionProcessTest, AProcessThatDiesFailsItsRecognitionAndTheNextStartsAnother)
{
    const auto image = test::renderTextImage({{QStringLiteral("Fresh start")}, 20}).image;
    TextRecognitionProcess engine(program());
    ASSERT_TRUE(engine.loadModels());
    const pid_t killed = engine.processId();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    EXPECT_EQ(failureKind(engine, {image}), TextRecognitionFailure::Kind::Failed);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(processGone(killed));
    EXPECT_EQ(words(engine.recognize({image}, {})), (QStringList{"Fresh", "start"}));
    EXPECT_NE(engine.processId(), killed);
}

TEST(TextRecognitionProcessTest, AProgramThatCannotBeStartedIsUnavailable)
{
    TextRecognitionProcess engine(QStringLiteral("/nonexistent/vellomark-text-recognition"));
    EXPECT_FALSE(engine.loadModels());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(failureKind(engine, {QImage(4, 4, QImage::Format_Grayscale8)}),
              TextRecognitionFailure::Kind::Unavailable);
}

TEST(TextRecognitionWireTest, RequestsAndLinesRoundTripAndBrokenBodiesAreRefused)
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(2, 1, qRgb(0, 0, 0));
    const auto request = TextRecognitionWire::decodeRequest(
        TextRecognitionWire::encodeRequest({image, TextLayoutMode::SparseText, 192}));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->layout, TextLayoutMode::SparseText);
    EXPECT_EQ(request->pixelsPerInch, 192);
    EXPECT_EQ(request->image, image.convertToFormat(QImage::Format_Grayscale8));
    const auto empty = TextRecognitionWire::decodeRequest(TextRecognitionWire::encodeRequest({QImage()}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->image.isNull());

    const std::vector<RecognizedLine> lines{
        {{{QStringLiteral("明天"), 0.5, QRect(1, 2, 3, 4)},
          {QStringLiteral("开会"), 0.25, QRect(5, 2, 3, 4)}},
         0.75,
         QRect(1, 2, 7, 4)},
        {{}, 0, QRect()},
    };
    const QByteArray encoded = TextRecognitionWire::encodeLines(lines);
    EXPECT_EQ(TextRecognitionWire::decodeLines(encoded), lines);

    const QByteArray request5x3 = TextRecognitionWire::encodeRequest({image});
    for (const QByteArray& broken :
         {encoded.left(encoded.size() - 1), encoded + 'x', QByteArray("\xff\xff\xff\xff"), QByteArray()}) {
        EXPECT_FALSE(TextRecognitionWire::decodeLines(broken).has_value()) << broken.toHex().constData();
    }
    for (const QByteArray& broken :
         {request5x3.left(request5x3.size() - 1), request5x3 + 'x', QByteArray()}) {
        EXPECT_FALSE(TextRecognitionWire::decodeRequest(broken).has_value()) << broken.toHex().constData();
    }
}

#include "Platform/AppPaths.h"
#include "Platform/TextRecognitionModule.h"
#include "Platform/TextRecognitionProcess.h"
#include "Platform/TextRecognitionWire.h"
#include "support/CapturedStandardOutputs.h"
#include "support/RenderedText.h"
#include "support/ScriptedRecognitionProgram.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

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

using test::processGone;
using test::ScriptedRecognitionProgram;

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
    // However long the engine takes to reach the point where it can stop, it is not killed.
    TextRecognitionProcess::Limits patient;
    patient.stopGrace = std::chrono::milliseconds(test::kGenerousWaitMs);
    TextRecognitionProcess engine(program(), {}, patient);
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
    const test::ScopedHome home;
    const QString notExecutable = home.path() + QStringLiteral("/vellomark-text-recognition");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    for (const QString& path :
         {QStringLiteral("/nonexistent/vellomark-text-recognition"), notExecutable, home.path()}) {
        TextRecognitionProcess engine(path);
        EXPECT_FALSE(engine.loadModels()) << path.toStdString();
        EXPECT_FALSE(engine.isRunning());
        EXPECT_EQ(failureKind(engine, {QImage(4, 4, QImage::Format_Grayscale8)}),
                  TextRecognitionFailure::Kind::Unavailable)
            << path.toStdString();
    }
}

TEST(TextRecognitionProcessTest, AProcessThatStopsAnsweringIsKilledAndTheNextCallStartsAFreshOne)
{
    const QImage image(40, 20, QImage::Format_Grayscale8);
    const struct {
        const char* name;
        QByteArray script;
        // Done to the process once it runs with its models loaded (nothing: it loads on the
        // recognition's call).
        bool loadFirst;
        bool stopWithSignal;
        // The process is at the point where it hangs.
        QByteArray hangsAfter;
    } cases[] = {
        {"the recognition is never answered, nor its stop", "stall", true, false, "recognize"},
        {"the models' load is never answered", "stall-load", false, false, "load"},
        {"the process was stopped with SIGSTOP", "answer Fresh start", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptedRecognitionProgram program(c.script);
        const auto engine = program.engine();
        if (c.loadFirst) {
            ASSERT_TRUE(engine->loadModels());
        }
        if (c.stopWithSignal) {
            ASSERT_EQ(::kill(engine->processId(), SIGSTOP), 0);
        }
        // The caller's time limit passes once the process hangs.
        int asked = 0;
        const auto limitPassed = [&] {
            return c.hangsAfter.isEmpty() ? ++asked > 2 : program.noted(c.hangsAfter);
        };
        EXPECT_FALSE(engine->recognize({image}, limitPassed).has_value());
        ASSERT_EQ(program.started().size(), 1);
        const pid_t hung = program.started().first();
        EXPECT_TRUE(test::waitUntil([&] { return processGone(hung); })) << "killed and reaped";
        EXPECT_FALSE(engine->isRunning());

        program.setScript("answer Fresh start");
        EXPECT_EQ(words(engine->recognize({image}, {})), (QStringList{"Fresh", "start"}));
        EXPECT_EQ(program.started().size(), 2);
        EXPECT_EQ(engine->processId(), program.started().last());
    }
}

TEST(TextRecognitionProcessTest, AnAnswerThatIsNoAnswerFailsTheRecognitionAndEndsTheProcess)
{
    const QImage image(40, 20, QImage::Format_Grayscale8);
    for (const char* script : {"die", "garbage", "oversized", "slow-body", "no-models"}) {
        SCOPED_TRACE(script);
        const ScriptedRecognitionProgram program(script);
        // A body has a moment to follow its header; nothing else is limited.
        auto limits = ScriptedRecognitionProgram::patientLimits();
        limits.exchangeTimeLimit = std::chrono::milliseconds(500);
        const auto engine = program.engine(limits);
        EXPECT_EQ(failureKind(*engine, {image}), QByteArray(script) == "no-models"
                                                     ? TextRecognitionFailure::Kind::Unavailable
                                                     : TextRecognitionFailure::Kind::Failed);
        ASSERT_EQ(program.started().size(), 1);
        EXPECT_TRUE(test::waitUntil([&] { return processGone(program.started().first()); }));

        program.setScript("answer Fresh start");
        EXPECT_EQ(words(engine->recognize({image}, {})), (QStringList{"Fresh", "start"}));
        EXPECT_EQ(program.started().size(), 2);
    }
}

TEST(TextRecognitionProcessTest, AnIdleProcessThatDiesIsReapedAtOnceAndReplaced)
{
    const ScriptedRecognitionProgram program("answer Fresh start");
    const auto engine = program.engine();
    ASSERT_TRUE(engine->loadModels());
    const pid_t killed = engine->processId();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    // Nobody calls the engine, and still no zombie stays behind.
    EXPECT_TRUE(test::waitUntil([&] { return processGone(killed); }));
    EXPECT_FALSE(engine->isRunning());
    // The next call does not fail on the dead process: it starts another.
    EXPECT_EQ(words(engine->recognize({QImage(40, 20, QImage::Format_Grayscale8)}, {})),
              (QStringList{"Fresh", "start"}));
    EXPECT_NE(engine->processId(), killed);
}

// The program writes to its standard output and error (Tesseract's warnings, or a program
// gone wrong that writes without end): none of it reaches the application's own output.
TEST(TextRecognitionProcessTest, WhatTheProgramWritesToItsOutputsNeverReachesTheApplications)
{
    const test::ScopedHome home;
    const ScriptedRecognitionProgram program("noisy Fresh start");
    const auto engine = program.engine();
    test::CapturedStandardOutputs captured(home.path());
    const QStringList read = words(engine->recognize({QImage(40, 20, QImage::Format_Grayscale8)}, {}));
    const pid_t pid = engine->processId();
    engine->releaseModels();
    captured.restore();

    ASSERT_TRUE(captured.capturing());
    EXPECT_EQ(read, (QStringList{"Fresh", "start"}));
    EXPECT_TRUE(program.noted("wrote its outputs"));
    EXPECT_TRUE(test::waitUntil([&] { return processGone(pid); }));
    EXPECT_EQ(captured.output().size(), 0);
    EXPECT_EQ(captured.error().size(), 0);
}

TEST(TextRecognitionProcessTest, TheReleaseAndTheShutdownNeverWaitForAHungProcess)
{
    // An idle process that stays after the end of its input is killed after its grace.
    const ScriptedRecognitionProgram lingering("linger Fresh start");
    const auto idle = lingering.engine();
    ASSERT_TRUE(idle->loadModels());
    const pid_t lingeringPid = idle->processId();
    idle->releaseModels();
    EXPECT_TRUE(test::waitUntil([&] { return processGone(lingeringPid); }));

    // A recognition hangs for good (nobody stops it, its limit is far away): the release
    // does not wait for it, and the shutdown ends it at once.
    const ScriptedRecognitionProgram stalling("stall");
    const auto engine = stalling.engine();
    std::atomic<bool> returned = false;
    std::optional<TextRecognitionFailure::Kind> failure;
    std::thread caller([&] {
        failure = failureKind(*engine, {QImage(40, 20, QImage::Format_Grayscale8)});
        returned = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return stalling.noted("recognize"); }));
    engine->releaseModels();
    EXPECT_FALSE(returned);
    engine->shutDown();
    const bool ended = test::waitUntil([&] { return returned.load(); });
    if (!ended) {
        ::kill(stalling.started().first(), SIGKILL);
    }
    caller.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(failure, TextRecognitionFailure::Kind::Failed);
    EXPECT_TRUE(test::waitUntil([&] { return processGone(stalling.started().first()); }));
    // Nothing starts after the shutdown.
    EXPECT_FALSE(engine->loadModels());
    EXPECT_EQ(stalling.started().size(), 1);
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

TEST(TextRecognitionWireTest, ATransferGivesUpAtItsDeadlineAndAnOversizedBodyIsNotRead)
{
    using Transfer = TextRecognitionWire::Transfer;
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const auto soon = [] { return TextRecognitionWire::Clock::now() + std::chrono::milliseconds(50); };
    const auto header = [](char kind, quint32 size) {
        QByteArray bytes(1 + sizeof size, '\0');
        bytes[0] = kind;
        std::memcpy(bytes.data() + 1, &size, sizeof size);
        return bytes;
    };
    char kind = 0;
    QByteArray body;

    // Nothing comes.
    EXPECT_EQ(TextRecognitionWire::receive(ends[0], &kind, &body, 100, soon()), Transfer::TimedOut);
    // A body announced over the limit: refused, and what follows is not taken for it.
    const QByteArray oversized = header(TextRecognitionWire::kDone, 101) + QByteArray(101, 'x');
    ASSERT_EQ(::send(ends[1], oversized.constData(), static_cast<size_t>(oversized.size()), 0),
              oversized.size());
    EXPECT_EQ(TextRecognitionWire::receive(ends[0], &kind, &body, 100, soon()), Transfer::TooLarge);
    QByteArray rest(200, '\0');
    EXPECT_EQ(::recv(ends[0], rest.data(), static_cast<size_t>(rest.size()), MSG_DONTWAIT), 101);
    // A header whose body never follows.
    const QByteArray partial = header(TextRecognitionWire::kDone, 10) + "abc";
    ASSERT_EQ(::send(ends[1], partial.constData(), static_cast<size_t>(partial.size()), 0), partial.size());
    EXPECT_EQ(TextRecognitionWire::receive(ends[0], &kind, &body, 100, soon()), Transfer::TimedOut);
    // A peer that does not read: the send stops once the socket is full.
    EXPECT_EQ(
        TextRecognitionWire::send(ends[1], TextRecognitionWire::kRecognize, QByteArray(8 << 20, 'x'), soon()),
        Transfer::TimedOut);
    // A whole message within the limit passes.
    ::close(ends[0]);
    ::close(ends[1]);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ASSERT_EQ(TextRecognitionWire::send(ends[1], TextRecognitionWire::kFailed, "why", soon()),
              Transfer::Done);
    EXPECT_EQ(TextRecognitionWire::receive(ends[0], &kind, &body, 100, soon()), Transfer::Done);
    EXPECT_EQ(kind, TextRecognitionWire::kFailed);
    EXPECT_EQ(body, QByteArray("why"));
    // The peer has gone.
    ::close(ends[1]);
    EXPECT_EQ(TextRecognitionWire::receive(ends[0], &kind, &body, 100, soon()), Transfer::Ended);
    ::close(ends[0]);
}

#include "Platform/ChildProcess.h"
#include "support/CapturedStandardOutputs.h"
#include "support/TestEnvironment.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellomark;

namespace {

// Reads `fd` to its end (or until nothing came for the generous wait).
QByteArray readToEnd(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, test::kGenerousWaitMs) <= 0) {
            return bytes;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buffer, n);
    }
}

// A child writes to its standard output and error, whatever it was given: what it was not
// given goes nowhere, never into this process's own output.
TEST(ChildProcessTest, AChildNeverWritesIntoTheApplicationsOwnOutputs)
{
    const test::ScopedHome home;
    const struct {
        const char* name;
        // The descriptor numbers the child gets a pipe end as.
        std::vector<int> given;
        // What the pipe receives.
        QByteArray expected;
    } cases[] = {
        {"nothing given", {}, {}},
        {"only a channel above the standard ones", {3}, "channel\n"},
        {"its output given, not its error", {1}, "out\n"},
        {"its error given, not its output", {2}, "err\n"},
        {"both given", {1, 2}, "out\nerr\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ChildProcess::Options options{
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("echo out && echo err >&2 && { echo channel 2>/dev/null >&3 || true; }")},
            {},
            false};
        for (const int number : c.given) {
            options.descriptors.push_back({ends[1], number});
        }

        test::CapturedStandardOutputs captured(home.path());
        std::unique_ptr<ChildProcess> child = ChildProcess::start(options);
        ::close(ends[1]);
        const QByteArray received = readToEnd(ends[0]);
        ::close(ends[0]);
        const bool ended = child && child->waitForExit(ChildProcess::Clock::now() +
                                                       std::chrono::milliseconds(test::kGenerousWaitMs));
        captured.restore();

        ASSERT_TRUE(captured.capturing());
        ASSERT_TRUE(child);
        EXPECT_TRUE(ended);
        EXPECT_EQ(received, c.expected);
        EXPECT_EQ(captured.output(), QByteArray());
        EXPECT_EQ(captured.error(), QByteArray());
        // Every write of the child succeeded: what it was not given is /dev/null, not closed.
        const std::optional<int> status = child->status();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }
}

} // namespace

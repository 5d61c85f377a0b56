#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace vellomark::test {

// Asks a window whether its program answers, as a window manager does (a _NET_WM_PING client
// message, which Qt answers on its GUI thread): the time to the answer is how long that
// thread could not take the message, so the longest of many pings in a row is about the
// longest step the program's GUI thread took meanwhile.
class WindowPing {
public:
    explicit WindowPing(const QString& display);
    ~WindowPing();
    WindowPing(const WindowPing&) = delete;
    WindowPing& operator=(const WindowPing&) = delete;

    bool isConnected() const;
    // Pings `window` once and waits for the answer at most `timeoutMs`, or until `stop` is
    // set: the milliseconds it took, or nothing when none came.
    std::optional<double> ping(quint32 window, int timeoutMs, const std::atomic<bool>* stop = nullptr);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    quint32 serial_ = 0;
};

// Pings a window again and again on a thread of its own, one ping after the answer to the
// one before, until it is destroyed; keeps the longest wait for an answer.
class WindowPinger {
public:
    WindowPinger(const QString& display, quint32 window);
    ~WindowPinger();
    WindowPinger(const WindowPinger&) = delete;
    WindowPinger& operator=(const WindowPinger&) = delete;

    bool isConnected() const { return connected_; }
    // The longest wait for an answer so far, in milliseconds.
    double longestMs() const { return longest_.load(); }
    int answered() const { return answered_.load(); }
    // Pings that got no answer within the generous wait.
    int unanswered() const { return unanswered_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> unanswered_{0};
    bool connected_ = false;
    std::thread thread_;
};

} // namespace vellomark::test

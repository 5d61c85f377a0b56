// Envelopes per second that the agent bridge server accepts, reads, decodes, validates
// and hands over to the GUI thread while many clients connect at once over the real
// Unix socket, and the latency from a client closing its connection to the handler call.
//
// Clients take a ticket while holding one lock around connect(), so each envelope carries
// a number of its own; every run checks that each envelope arrives exactly once.
#include "AgentMonitoring/Core/AgentBridgeEnvelopeValidator.h"
#include "AgentMonitoring/Core/AgentBridgeServer.h"

#include "AgentBridgeTestClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

using vellomark::AgentBridgeServer;
using vellomark::AgentHookEnvelopeV1;
using namespace vellomark::test;

namespace {

using SteadyClock = std::chrono::steady_clock;

int gEnvelopesPerClient = 50;

struct Round {
    std::vector<SteadyClock::time_point> closedAt;
    std::vector<SteadyClock::time_point> handledAt;
    std::vector<int> order;
    bool clientFailed = false;
};

// One round: `clients` threads each send `perClient` envelopes, one connection each.
Round runRound(AgentBridgeServer& server, int clients, int perClient)
{
    const int total = clients * perClient;
    Round round;
    round.closedAt.resize(total);
    round.handledAt.resize(total);
    round.order.reserve(total);

    QEventLoop loop;
    server.start([&](const AgentHookEnvelopeV1& envelope) {
        const int sequence = sequenceOfTitle(envelope.title.value_or(QString()));
        if (sequence >= 0 && sequence < total) {
            round.handledAt[sequence] = SteadyClock::now();
        }
        round.order.push_back(sequence);
        if (static_cast<int>(round.order.size()) == total) {
            loop.quit();
        }
    });

    std::mutex connectOrder;
    int nextTicket = 0;
    std::atomic<bool> failed{false};
    const QString path = server.socketPath();
    // Messages are built up front, so the clients measure only the socket work.
    std::vector<QByteArray> messages(total);
    for (int i = 0; i < total; ++i) {
        messages[i] = sequencedEnvelopeMessage(i);
    }
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            for (int i = 0; i < perClient; ++i) {
                AgentBridgeTestConnection connection;
                int ticket = 0;
                {
                    const std::lock_guard lock(connectOrder);
                    if (!connection.connectTo(path)) {
                        failed.store(true);
                        return;
                    }
                    ticket = nextTicket++;
                }
                if (!connection.write(messages[ticket])) {
                    failed.store(true);
                }
                round.closedAt[ticket] = SteadyClock::now();
                connection.close();
            }
        });
    }
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    if (static_cast<int>(round.order.size()) < total) {
        loop.exec();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    round.clientFailed = failed.load();
    return round;
}

void BM_BridgeEnvelopesHandedOver(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const int perClient = gEnvelopesPerClient;
    const int total = clients * perClient;
    QTemporaryDir parent;
    AgentBridgeServer server(::getuid(), parent.path());
    std::vector<double> latenciesMicroseconds;
    qint64 envelopes = 0;
    for (auto _ : state) {
        const Round round = runRound(server, clients, perClient);
        std::vector<int> expected(total);
        for (int i = 0; i < total; ++i) {
            expected[i] = i;
        }
        std::vector<int> arrived = round.order;
        std::sort(arrived.begin(), arrived.end());
        if (round.clientFailed || arrived != expected) {
            state.SkipWithError("an envelope was lost or handed over twice");
            break;
        }
        envelopes += total;
        for (int i = 0; i < total; ++i) {
            latenciesMicroseconds.push_back(
                std::chrono::duration<double, std::micro>(round.handledAt[i] - round.closedAt[i]).count());
        }
    }
    server.stop();
    state.counters["envelopes_per_s"] =
        benchmark::Counter(static_cast<double>(envelopes), benchmark::Counter::kIsRate);
    if (!latenciesMicroseconds.empty()) {
        std::sort(latenciesMicroseconds.begin(), latenciesMicroseconds.end());
        const auto at = [&](double fraction) {
            return latenciesMicroseconds[static_cast<size_t>(fraction * (latenciesMicroseconds.size() - 1))];
        };
        state.counters["close_to_handler_p50_us"] = at(0.50);
        state.counters["close_to_handler_p99_us"] = at(0.99);
        state.counters["close_to_handler_max_us"] = latenciesMicroseconds.back();
    }
}

// Decoding and validating one helper envelope, without the socket.
void BM_DecodeEnvelope(benchmark::State& state)
{
    const QByteArray message = sequencedEnvelopeMessage(12345);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vellomark::AgentBridgeEnvelopeValidator::decode(message));
    }
    state.counters["envelopes_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecodeEnvelope);
BENCHMARK(BM_BridgeEnvelopesHandedOver)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    // --envelopes_per_client=<n>: connections each client makes per round (default 50).
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--envelopes_per_client=", 23) == 0) {
            gEnvelopesPerClient = std::max(1, std::atoi(argv[i] + 23));
        }
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "Core/BackendRequest.h"
#include "support/AwaitTask.h"
#include "support/FakeBackend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

QCoro::Task<BackendResponse> send(QNetworkAccessManager& network, const QUrl& url, std::stop_token stop = {})
{
    return sendBackendRequest(network, makeBackendRequest(url, 30s), QByteArrayLiteral("POST"),
                              QByteArrayLiteral("{}"), std::move(stop));
}

BackendTransportError::Reason failureOf(QCoro::Task<BackendResponse>&& task)
{
    try {
        test::awaitTask(std::move(task), 20000);
    } catch (const BackendTransportError& error) {
        return error.reason();
    }
    ADD_FAILURE() << "the request did not fail";
    return BackendTransportError::Reason::Failed;
}

TEST(BackendRequestTest, AnswersStopsAndAVanishedNetworkManager)
{
    test::FakeBackend backend;
    backend.respondWith(test::FakeBackend::Response::text(201, "made"));
    QNetworkAccessManager network;
    const BackendResponse answered =
        test::awaitTask(send(network, backend.url(QStringLiteral("/v1"))), 20000);
    EXPECT_EQ(answered.statusCode, 201);
    EXPECT_EQ(answered.body, QByteArray("made"));

    test::FakeBackend::Response silence;
    silence.withheld = true;
    backend.respondWith(silence);
    std::stop_source stop;
    auto stopped = send(network, backend.url(), stop.get_token());
    ASSERT_TRUE(backend.waitForRequests(2, 20000));
    stop.request_stop();
    EXPECT_EQ(failureOf(std::move(stopped)), BackendTransportError::Reason::Cancelled);

    // The network manager goes away while the request waits: its replies go with it.
    auto owner = std::make_unique<QNetworkAccessManager>();
    auto orphaned = send(*owner, backend.url());
    ASSERT_TRUE(backend.waitForRequests(3, 20000));
    owner.reset();
    EXPECT_EQ(failureOf(std::move(orphaned)), BackendTransportError::Reason::Cancelled);
}

} // namespace
} // namespace vellomark

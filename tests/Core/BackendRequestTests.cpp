#include "Core/BackendRequest.h"
#include "support/AwaitTask.h"
#include "support/FakeBackend.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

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
        test::awaitTask(std::move(task));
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
    const BackendResponse answered = test::awaitTask(send(network, backend.url(QStringLiteral("/v1"))));
    EXPECT_EQ(answered.statusCode, 201);
    EXPECT_EQ(answered.body, QByteArray("made"));

    test::FakeBackend::Response silence;
    silence.withheld = true;
    backend.respondWith(silence);
    std::stop_source stop;
    auto stopped = send(network, backend.url(), stop.get_token());
    ASSERT_TRUE(backend.waitForRequests(2));
    stop.request_stop();
    EXPECT_EQ(failureOf(std::move(stopped)), BackendTransportError::Reason::Cancelled);

    // The network manager goes away while the request waits: its replies go with it.
    auto owner = std::make_unique<QNetworkAccessManager>();
    auto orphaned = send(*owner, backend.url());
    ASSERT_TRUE(backend.waitForRequests(3));
    owner.reset();
    EXPECT_EQ(failureOf(std::move(orphaned)), BackendTransportError::Reason::Cancelled);
}

// Each way an answer may be framed arrives whole over the connection; bytes that are no
// HTTP answer fail the request.
TEST(BackendRequestTest, AnswersOfEveryFramingArriveWhole)
{
    test::FakeBackend backend;
    QNetworkAccessManager network;
    const QByteArray json = QByteArrayLiteral(R"({"code":"S000000"})");
    struct Case {
        const char* name;
        std::function<void(test::FakeBackend::Response&)> change;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {"an announced length", [](test::FakeBackend::Response&) {}, json},
        {"chunks", [](test::FakeBackend::Response& answer) { answer.chunked = true; }, json},
        {"chunks with spaces after the text",
         [](test::FakeBackend::Response& answer) {
             answer.chunked = true;
             answer.trailingBodyBytes = 40'000;
         },
         json + QByteArray(40'000, ' ')},
        {"up to the close", [](test::FakeBackend::Response& answer) { answer.trailingBodyBytes = 100'000; },
         json + QByteArray(100'000, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeBackend::Response answer = test::FakeBackend::Response::text(200, json);
        c.change(answer);
        backend.respondWith(answer);
        const BackendResponse answered = test::awaitTask(send(network, backend.url(QStringLiteral("/v1"))));
        EXPECT_EQ(answered.statusCode, 200);
        EXPECT_EQ(answered.body, c.body);
    }
    const test::FakeBackend::Request sent = backend.requests().last();
    EXPECT_EQ(sent.target, QByteArray("/v1"));
    EXPECT_EQ(sent.header("Host"), QStringLiteral("127.0.0.1:%1").arg(backend.port()).toUtf8());
    EXPECT_EQ(sent.header("Content-Length"), QByteArray("2"));
    EXPECT_EQ(sent.body, QByteArray("{}"));

    test::FakeBackend::Response garbage;
    garbage.raw = QByteArrayLiteral("SSH-2.0-OpenSSH_9.2\r\n\r\n");
    backend.respondWith(garbage);
    EXPECT_EQ(failureOf(send(network, backend.url())), BackendTransportError::Reason::Failed);
}

QByteArray tlsFixture(const char* name)
{
    QFile file(QStringLiteral(VELLOMARK_SOURCE_DIR "/tests/Core/tls/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// An https address is answered through TLS, by a server on 127.0.0.1 whose certificate
// (made for 127.0.0.1, valid for a hundred years) the test trusts; without that trust the
// connection is refused.
TEST(BackendRequestTest, AnHttpsAnswerComesThroughTlsFromATrustedServerOnly)
{
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "no TLS backend";
    }
    const QSslCertificate certificate(tlsFixture("loopback-cert.pem"));
    QSslConfiguration serverConfiguration = QSslConfiguration::defaultConfiguration();
    serverConfiguration.setLocalCertificate(certificate);
    serverConfiguration.setPrivateKey(QSslKey(tlsFixture("loopback-key.pem"), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(serverConfiguration);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&server] {
        auto* socket = static_cast<QSslSocket*>(server.nextPendingConnection());
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [socket, request] {
            *request += socket->readAll();
            if (request->contains("\r\n\r\n{}")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nsecured");
                socket->disconnectFromHost();
            }
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    });
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/v1").arg(server.serverPort()));
    QNetworkAccessManager network;
    EXPECT_EQ(failureOf(send(network, url)), BackendTransportError::Reason::Failed) << "not trusted yet";

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&original] { QSslConfiguration::setDefaultConfiguration(original); });
    const BackendResponse answered = test::awaitTask(send(network, url));
    EXPECT_EQ(answered.statusCode, 200);
    EXPECT_EQ(answered.body, QByteArray("secured"));
}

} // namespace
} // namespace vellomark

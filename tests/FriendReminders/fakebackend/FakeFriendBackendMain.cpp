// The fake friend-reminder backend as a program: two users, Alice and Bob, in memory,
// served on 127.0.0.1 only. Point the application at it with VELLOMARK_API_BASE_URL and
// store one of the two "Authorization" values as the backend credential.

#include "support/FakeFriendReminderBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using vellomark::test::FakeFriendReminderBackend;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fake friend-reminder backend for trying Vellomark by hand (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8001)."),
                                  QStringLiteral("port"), QStringLiteral("8001"));
    const QCommandLineOption unpaired(QStringLiteral("unpaired"),
                                      QStringLiteral("Alice and Bob start unpaired (pair them by invite code)."));
    const QCommandLineOption due(QStringLiteral("due-in"),
                                 QStringLiteral("A reminder from Bob to Alice falls due after this many seconds."),
                                 QStringLiteral("seconds"));
    parser.addOptions({port, unpaired, due});
    parser.process(application);

    bool portOK = false;
    const uint portNumber = parser.value(port).toUInt(&portOK);
    if (!portOK || portNumber == 0 || portNumber > 65535) {
        QTextStream(stderr) << "invalid port\n";
        return 2;
    }
    FakeFriendReminderBackend backend(!parser.isSet(unpaired), static_cast<quint16>(portNumber));
    if (!backend.server().isListening()) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << portNumber << "\n";
        return 1;
    }
    if (parser.isSet(due) && parser.isSet(unpaired)) {
        QTextStream(stderr) << "--due-in needs Alice and Bob paired\n";
        return 2;
    }
    if (parser.isSet(due)) {
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("Stretch your legs"),
                            QDateTime::currentDateTimeUtc().addSecs(parser.value(due).toLongLong()));
    }
    QTextStream(stdout) << "fake friend-reminder backend on " << backend.baseURL().toString() << "\n"
                        << "  Alice: " << FakeFriendReminderBackend::kAliceAuthorization << " (invite code "
                        << FakeFriendReminderBackend::kAliceInviteCode << ")\n"
                        << "  Bob:   " << FakeFriendReminderBackend::kBobAuthorization << " (invite code "
                        << FakeFriendReminderBackend::kBobInviteCode << ")\n";
    QTextStream(stdout).flush();
    return application.exec();
}

// The fake friend-reminder backend as a program: two users, Alice and Bob, in memory,
// served on 127.0.0.1 only. Point the application at it with VELLOMARK_API_BASE_URL and
// store one of the two "Authorization" values as the backend credential.

#include "support/FakeFriendReminderBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

using vellomark::test::FakeFriendReminderBackend;

// The order is fixed: parse the options, bind the port, set up reminders and misbehaviour, print
// the credentials, then enter the event loop. The early returns below give 2 for a refused option
// value or combination and 1 when the port cannot be bound.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fake friend-reminder backend for trying Vellomark by hand (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8001)."),
                                  QStringLiteral("port"), QStringLiteral("8001"));
    const QCommandLineOption unpaired(
        QStringLiteral("unpaired"),
        QStringLiteral("Alice and Bob start unpaired (pair them by invite code)."));
    const QCommandLineOption due(
        QStringLiteral("due-in"),
        QStringLiteral("A reminder from Bob to Alice falls due after this many seconds."),
        QStringLiteral("seconds"));
    const QCommandLineOption hostile(
        QStringLiteral("hostile"),
        QStringLiteral(
            "Misbehave: slow (one byte every 10 s), huge-header, huge-body, endless-chunked (none ever "
            "ends), or "
            "flood (5000 reminders from Bob to Alice fall due, all answered at once)."),
        QStringLiteral("mode"));
    parser.addOptions({port, unpaired, due, hostile});
    // process() ends the program by itself after --help, an unknown option or an option that lacks
    // its value. The code below therefore sees a well-formed option list, but the values are still
    // unchecked text.
    parser.process(application);

    bool portOK = false;
    const uint portNumber = parser.value(port).toUInt(&portOK);
    // toUInt() fails on text such as "abc" or "-1". The range check has to come before the cast to
    // quint16, which keeps 16 bits: 65537 would turn into port 1. Port 0 is refused as well, since
    // to a socket it means any free port and not a fixed one.
    if (!portOK || portNumber == 0 || portNumber > 65535) {
        QTextStream(stderr) << "invalid port\n";
        return 2;
    }
    // The server is expected to listen as soon as the constructor returns, so the result is tested
    // at once, before any mode is set. The first argument says whether Alice and Bob start as a
    // pair, hence the negation.
    FakeFriendReminderBackend backend(!parser.isSet(unpaired), static_cast<quint16>(portNumber));
    if (!backend.server().isListening()) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << portNumber << "\n";
        return 1;
    }
    // The reminder goes from Bob to Alice and needs the pair that --unpaired leaves out. Flood
    // makes the same check below for its own reminders.
    if (parser.isSet(due) && parser.isSet(unpaired)) {
        QTextStream(stderr) << "--due-in needs Alice and Bob paired\n";
        return 2;
    }
    static const QMap<QString, FakeFriendReminderBackend::Hostility> hostilities{
        {QStringLiteral("slow"), FakeFriendReminderBackend::Hostility::Slow},
        {QStringLiteral("huge-header"), FakeFriendReminderBackend::Hostility::HugeHeader},
        {QStringLiteral("huge-body"), FakeFriendReminderBackend::Hostility::HugeBody},
        {QStringLiteral("endless-chunked"), FakeFriendReminderBackend::Hostility::EndlessChunked},
        {QStringLiteral("flood"), FakeFriendReminderBackend::Hostility::Flood}};
    if (parser.isSet(hostile)) {
        // The name is checked before value() is called, because QMap::value() answers an unknown
        // key with a default-constructed Hostility and a misspelt mode would go unnoticed.
        if (!hostilities.contains(parser.value(hostile))) {
            QTextStream(stderr) << "unknown --hostile mode\n";
            return 2;
        }
        const auto hostility = hostilities.value(parser.value(hostile));
        if (hostility == FakeFriendReminderBackend::Hostility::Flood && parser.isSet(unpaired)) {
            QTextStream(stderr) << "--hostile flood needs Alice and Bob paired\n";
            return 2;
        }
        backend.setHostility(hostility);
        if (hostility == FakeFriendReminderBackend::Hostility::Flood) {
            backend.addReminders(QStringLiteral("bob"), QStringLiteral("alice"), 5000,
                                 QDateTime::currentDateTimeUtc());
        }
    }
    // The delay counts from the start of the program, not from the client's first request:
    // --due-in 30 started at 12:00:00 UTC falls due at 12:00:30. It can be combined with a
    // --hostile mode.
    if (parser.isSet(due)) {
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"),
                            QStringLiteral("Stretch your legs"),
                            QDateTime::currentDateTimeUtc().addSecs(parser.value(due).toLongLong()));
    }
    // What each connection cost, for the benchmarks that measure a client's cut-off.
    QObject::connect(&backend.server(), &vellomark::test::FakeBackend::connectionClosed, &application,
                     [&backend](qsizetype index) {
                         const auto connection = backend.server().connections().value(index);
                         // Qt::endl flushes, so a benchmark that reads through a pipe gets the
                         // line when the connection closes and not when a buffer fills up.
                         QTextStream(stdout) << "connection " << index << " closed by "
                                             << (connection.closedByServer ? "server" : "client") << " after "
                                             << connection.bytesSent << " bytes" << Qt::endl;
                     });
    QTextStream(stdout) << "fake friend-reminder backend on " << backend.baseURL().toString() << "\n"
                        << "  Alice: " << FakeFriendReminderBackend::kAliceAuthorization << " (invite code "
                        << FakeFriendReminderBackend::kAliceInviteCode << ")\n"
                        << "  Bob:   " << FakeFriendReminderBackend::kBobAuthorization << " (invite code "
                        << FakeFriendReminderBackend::kBobInviteCode << ")\n";
    QTextStream(stdout).flush();
    return application.exec();
}

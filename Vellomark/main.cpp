#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "BundleInfo.h"
#include "Platform/LogSink.h"
#include "Platform/SingleInstanceGuard.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomark"));
    QApplication::setApplicationVersion(QString::fromLatin1(vellomark::bundle::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(vellomark::bundle::kIdentifier));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Turns text on the screen into tasks."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption logToStandardError(
        QStringLiteral("log-to-stderr"),
        QStringLiteral("Write log lines to standard error instead of the journal."));
    const QCommandLineOption reportFirstPaint(
        QStringLiteral("report-first-paint"),
        QStringLiteral("Print \"first-paint\" on standard output once the main window has been drawn."));
    parser.addOption(logToStandardError);
    parser.addOption(reportFirstPaint);
    parser.process(application);

    vellomark::StandardErrorLogSink standardErrorSink;
    if (parser.isSet(logToStandardError)) {
        vellomark::LogSink::install(&standardErrorSink);
    }

    vellomark::SingleInstanceGuard instanceGuard;
    switch (instanceGuard.claim()) {
    case vellomark::SingleInstanceGuard::Outcome::Primary:
        break;
    case vellomark::SingleInstanceGuard::Outcome::Forwarded:
        return 0;
    case vellomark::SingleInstanceGuard::Outcome::Unreachable:
        std::fputs("Vellomark is already running but does not answer.\n", stderr);
        return 1;
    }

    vellomark::VellomarkApp vellomarkApp;
    QObject::connect(&instanceGuard, &vellomark::SingleInstanceGuard::reopenRequested, &vellomarkApp,
                     &vellomark::VellomarkApp::reopen);
    if (parser.isSet(reportFirstPaint)) {
        QObject::connect(&vellomarkApp.mainWindow(), &vellomark::VellomarkMainWindow::firstPainted, [] {
            std::fputs("first-paint\n", stdout);
            std::fflush(stdout);
        });
    }
    vellomarkApp.start();
    const int status = QApplication::exec();
    vellomark::LogSink::install(nullptr);
    return status;
}

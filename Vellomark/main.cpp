/*
 * Starts the desktop application: it reads the command line, takes the single-instance lock,
 * begins warm-ups, then builds the GUI and runs the event loop. The command line is read twice,
 * first without an application object to learn whether this process is meant to run, then by
 * process(), which prints answers and exits. The early lock only decides whether the warm-ups
 * start; the later claim decides whether the process goes on, and each outcome but Primary returns
 * before VellomarkApp is built. The dependencies are filled early and handed over to VellomarkApp
 * at the end.
 */
#include "App/DataFolderProblemNotice.h"
#include "App/DatabasePreload.h"
#include "App/StartupTimeline.h"
#include "App/VellomarkApp.h"
#include "App/VellomarkMainWindow.h"
#include "BundleInfo.h"
#include "Platform/FontConfigWarmUp.h"
#include "Platform/LogSink.h"
#include "Platform/SingleInstanceGuard.h"
#include "Platform/TerminationSignalNotifier.h"
#include "UI/ImagePluginWarmUp.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

// Built by hand because QCoreApplication::arguments() needs an application object, and the first
// parse runs before there is one.
QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments << QString::fromLocal8Bit(argv[index]);
    }
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    // First of all: a SIGTERM, SIGINT or SIGHUP while the rest starts up waits for the event loop,
    // which then runs the quit sequence, instead of killing the process half-way.
    vellomark::TerminationSignalNotifier::installHandlers();
    vellomark::StartupTimeline::start();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Turns text on the screen into tasks."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption logToStandardError(
        QStringLiteral("log-to-stderr"),
        QStringLiteral("Write log lines to standard error instead of the journal."));
    const QCommandLineOption reportFirstPaint(
        QStringLiteral("report-first-paint"),
        QStringLiteral("Print \"first-paint\" on standard output once the main window has been drawn."));
    parser.addOption(logToStandardError);
    parser.addOption(reportFirstPaint);
    // parse() neither prints nor exits. An unknown option only makes this false here, and
    // process() reports it further down.
    const bool understood = parser.parse(argumentList(argc, argv));
    // addHelpOption() also registers help-all but returns only the help option, so that one is
    // looked up by name.
    const bool starts = understood && !parser.isSet(help) && !parser.isSet(QStringLiteral("help-all")) &&
                        !parser.isSet(version);

    vellomark::StandardErrorLogSink standardErrorSink;
    if (parser.isSet(logToStandardError)) {
        vellomark::LogSink::install(&standardErrorSink);
    }

    // The instance that will run opens the font configuration and reads its database while
    // the GUI starts up.
    vellomark::SingleInstanceGuard instanceGuard;
    vellomark::AppEnvironment::Dependencies dependencies = vellomark::AppEnvironment::Dependencies::system();
    // The && keeps a run that only prints help, a version or an error from trying the lock. A
    // failed lock does not end the start here; claim() finds out why.
    const bool runs = starts && instanceGuard.lock();
    if (runs) {
        vellomark::FontConfigWarmUp::start();
        dependencies.preloadedDatabase =
            vellomark::PreloadedDatabase::loadInBackground(dependencies.defaults, dependencies.logger);
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomark"));
    QApplication::setApplicationVersion(QString::fromLatin1(vellomark::bundle::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(vellomark::bundle::kIdentifier));
    // Closing the last window leaves the event loop running, so the process ends only through an
    // explicit quit.
    QApplication::setQuitOnLastWindowClosed(false);
    if (runs) {
        vellomark::FontConfigWarmUp::startFontDatabase();
    }
    vellomark::StartupTimeline::mark(QStringLiteral("application object"));
    parser.process(application); // answers --help, --version and unknown options, then exits

    // Reached only when `starts` was true, since process() has exited in the other cases.
    switch (instanceGuard.claim()) {
    case vellomark::SingleInstanceGuard::Outcome::Primary:
        break;
    case vellomark::SingleInstanceGuard::Outcome::Forwarded:
        return 0;
    case vellomark::SingleInstanceGuard::Outcome::Unreachable:
        std::fputs("Vellomark is already running but does not answer.\n", stderr);
        return 1;
    case vellomark::SingleInstanceGuard::Outcome::Unwritable:
        vellomark::DataFolderProblemNotice::show(
            {instanceGuard.folder(), vellomark::DataFolderProblem::causeOf(instanceGuard.writeError()),
             instanceGuard.writeError()},
            *dependencies.defaults, dependencies.logger);
        return 1;
    case vellomark::SingleInstanceGuard::Outcome::LockNotAPlainFile:
        // Without the lock a second instance could share the database and the agent socket:
        // the start ends, and says why.
        vellomark::DataFolderProblemNotice::showInstanceLockNotAPlainFile(
            instanceGuard.lockFilePath(), *dependencies.defaults, dependencies.logger);
        return 1;
    }
    vellomark::ui::ImagePluginWarmUp::start();

    // Nothing below may read `dependencies` again. The notices above still could, because they
    // return before this move.
    vellomark::VellomarkApp vellomarkApp(std::move(dependencies));
    QObject::connect(&instanceGuard, &vellomark::SingleInstanceGuard::reopenRequested, &vellomarkApp,
                     &vellomark::VellomarkApp::reopen);
    if (parser.isSet(reportFirstPaint)) {
        // Connected before start(), so that the first paint cannot come before the connection.
        QObject::connect(&vellomarkApp.mainWindow(), &vellomark::VellomarkMainWindow::firstPainted, [] {
            vellomark::StartupTimeline::mark(QStringLiteral("first paint"));
            for (const auto& [name, milliseconds] : vellomark::StartupTimeline::marks()) {
                // Names may hold spaces, as in "startup application object 41.3", so the time is
                // the text after the last space.
                std::printf("startup %s %.1f\n", qPrintable(name), milliseconds);
            }
            std::fputs("first-paint\n", stdout);
            // Standard output into a pipe is buffered in full; without the flush a waiting reader
            // would not see the marker yet.
            std::fflush(stdout);
        });
    }
    vellomarkApp.start();
    const int status = QApplication::exec();
    // The sink is a local of main, so it is taken out before it goes out of scope.
    vellomark::LogSink::install(nullptr);
    return status;
}

#include "support/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef VELLOMARK_TEST_MAIN_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Every suite shares this main(), built with a QApplication for the view suites and a
// QCoreApplication for the suites over the core: GoogleTest reads its flags first; when CTest only lists
// the tests no QApplication is created, so listing works on a machine without a display.
// The whole process runs with a temporary HOME and XDG folders (and no session bus unless the
// machine's is given), and each test that derives from IsolatedHomeTest gets fresh ones of its own.
int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir processHome(QDir::tempPath() + QStringLiteral("/vellomark-test-XXXXXX"));
    vellomark::test::pointHomeAt(processHome.path());
    vellomark::test::withoutSessionBusUnlessGiven(processHome.path());

    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("VellomarkTests"));
    return RUN_ALL_TESTS();
}

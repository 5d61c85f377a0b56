#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every suite shares this main(): GoogleTest reads its flags first; when CTest only lists
// the tests no QApplication is created, so listing works on a machine without a display.
// The whole process runs with a temporary HOME and XDG folders, and each test that derives
// from IsolatedHomeTest gets fresh ones of its own.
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VellomarkTests"));
    return RUN_ALL_TESTS();
}

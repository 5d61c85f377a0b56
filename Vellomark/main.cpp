#include <QApplication>
#include <QLabel>

// Until the application shell exists the program shows a plain window.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellomark"));
    QLabel window(QStringLiteral("Vellomark"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(480, 320);
    window.show();
    return QApplication::exec();
}

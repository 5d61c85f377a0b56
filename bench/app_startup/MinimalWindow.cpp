// The yardstick: the least Qt Widgets program that shows a window of the same size and
// reports its first paint the way the application does.
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>

#include <cstdio>

namespace {

class Window final : public QLabel {
public:
    Window() : QLabel(QStringLiteral("Vellomark")) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!painted_) {
            painted_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("first-paint\n", stdout);
                std::fflush(stdout);
            });
        }
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(1180, 904);
    window.show();
    return QApplication::exec();
}

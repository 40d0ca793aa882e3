// A native Wayland program for the focus tests: one plain window titled by
// its first argument. Copies of it under other names are other programs
// (their own /proc/PID/exe), and Qt names the window's app id after the
// executable.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class Plain : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0x30, 0x60, 0x90)); }
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Plain window;
    window.setTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("native"));
    window.resize(320, 200);
    window.show();
    return app.exec();
}

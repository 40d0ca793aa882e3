// The floor of Gaming's start-up figures: an empty Qt window of the same
// size on the same platform, which says "painted" on standard error the way
// Gaming's debug log does, once its first paint has been flushed.
//
//   empty-window WIDTH HEIGHT [Qt options]
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (painted_) return;
        painted_ = true;
        QTimer::singleShot(0, this, [] {
            std::fputs("painted\n", stderr);
            std::fflush(stderr);
        });
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: empty-window WIDTH HEIGHT [Qt options]\n", stderr);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    QApplication app(argc, argv);
    EmptyWindow window;
    window.setWindowTitle("empty-window");
    window.resize(width > 0 ? width : 640, height > 0 ? height : 480);
    window.show();
    return app.exec();
}

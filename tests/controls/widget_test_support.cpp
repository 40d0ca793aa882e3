/*
 * Support for the widget tests: an offscreen QApplication created once, and a Recorder widget
 * whose platform window handle logs every message it receives. A fixture builds a temporary
 * program folder with a language layout, a test clock and a skin error collector. Tests use a
 * Recorder as owner, drive controls through Press, Move and Release, and read what the controls
 * posted through Received, which pumps queued events first.
 */
#include "tests/controls/widget_test_support.h"

#include <QDir>
#include <QFile>
#include <QPointingDevice>
#include <cstdlib>

#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/skin.h"

namespace testsupport {

// Qt keeps the argc and argv it is given, so both are static. The offscreen platform is chosen
// only when none is set.
QApplication& App() {
    static int argc = 1;
    static char name[] = "controls-test";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

Recorder::Recorder() {
    App();
    // The handler runs the test's hook before logging each message, and always answers 0.
    hwnd_ = platform::RegisterWindow("", this, [this](std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
        const Message message{m, w, l};
        if (onMessage) onMessage(message);
        messages.push_back(message);
        return platform::LRESULT{0};
    });
    // Links the widget to its handle, so controls addressing that handle reach this Recorder.
    controls::SetWindowHandle(this, hwnd_);
    resize(400, 300);
}

std::vector<Message> Recorder::Received(std::uint32_t msg) {
    // Pumping first puts posted messages in the log. The log is not cleared here; callers clear
    // it.
    Pump();
    std::vector<Message> out;
    for (const Message& m : messages) {
        if (m.msg == msg) out.push_back(m);
    }
    return out;
}

void Pump() {
    // Several passes also deliver events that are posted while earlier ones are handled.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SkinFixture::SetUp() {
    App();
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(dir_.filePath("run"));
    // Qt expects XDG_RUNTIME_DIR to be accessible only by its owner.
    QFile::setPermissions(dir_.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir_.filePath("run").toUtf8());
    QDir().mkpath(dir_.filePath("bin/Lan"));
    QDir().mkpath(dir_.filePath("bin/skins"));
    // Folder ends in a slash, so callers append relative paths such as skins/tip.bmp.
    platform::SetProgramFolderForTesting(Folder());
    WriteLayout("[GLOBAL]\nFONT=DejaVu Sans\n");
    clockGuard = std::make_unique<platform::ScopedClock>(clock);
    // Collected errors let tests compare them. TearDown removes the reporter before the fixture is
    // destroyed.
    skin::SetErrorReporter([this](const QString& text) { skinErrors.push_back(text); });
}

void SkinFixture::TearDown() {
    skin::SetErrorReporter(nullptr);
    clockGuard.reset();
    platform::SetProgramFolderForTesting("");
}

std::string SkinFixture::Folder() const { return dir_.filePath("bin/").toStdString(); }

void SkinFixture::WriteLayout(const std::string& text) {
    const std::string path = Folder() + "Lan/skin_En.ini";
    QFile f(QString::fromStdString(path));
    // A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    skin::SetLayoutFile(path);
}

QString SkinFixture::SavePicture(const std::string& relative, const QImage& image) {
    const QString path = QString::fromStdString(Folder() + relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QImage picks the file format from the path's extension.
    EXPECT_TRUE(image.save(path));
    return path;
}

QImage Solid(int width, int height, QColor colour) {
    // RGB32 is opaque, so every pixel reads back as the given colour.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

namespace {
void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // sendEvent delivers synchronously, so the widget has handled the event by the time this
    // returns.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
}  // namespace

void Press(QWidget* w, QPoint p, Qt::MouseButton b) { SendMouse(w, QEvent::MouseButtonPress, p, b, b); }
// A release names the released button and reports no buttons still held.
void Release(QWidget* w, QPoint p, Qt::MouseButton b) { SendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton); }
void Move(QWidget* w, QPoint p, Qt::MouseButtons buttons) {
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, buttons);
}
void DoubleClick(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}

int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& pred) {
    int count = 0;
    // Clipping keeps pixelColor inside the image. QRect's right and bottom are inclusive, hence
    // the <= tests.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (pred(image.pixelColor(x, y))) ++count;
        }
    }
    return count;
}

}  // namespace testsupport

#pragma once
// Shared by the widget tests of the controls and dialogs: a QApplication on
// the offscreen platform, a private program folder with a layout file and
// pictures made on the spot, a window that records the numbered messages it
// receives, a fake clock, and pixel helpers.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_support.h"
#include "platform/clock/clock.h"

namespace testsupport {

QApplication& App();

struct Message {
    std::uint32_t msg;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

// A top-level owner window with a window id; every message it gets is kept.
class Recorder : public QWidget {
public:
    Recorder();
    platform::HWND Handle() const { return hwnd_; }
    std::vector<Message> messages;
    // Messages with the given number, after delivering the posted ones.
    std::vector<Message> Received(std::uint32_t msg);
    // Runs for each message before it is recorded.
    std::function<void(const Message&)> onMessage;

private:
    platform::HWND hwnd_ = 0;
};

// Delivers everything posted so far.
void Pump();

// A private program folder ("Lan/skin_En.ini" is the current layout file)
// and runtime folder, a fake clock and a recorder for skin errors.
class SkinFixture : public ::testing::Test {
protected:
    // The application exists before any widget member of a derived fixture.
    SkinFixture() { App(); }
    void SetUp() override;
    void TearDown() override;

    std::string Folder() const;
    // Writes the layout file from its text (sections and keys).
    void WriteLayout(const std::string& text);
    // Saves a picture under the program folder (relative path).
    QString SavePicture(const std::string& relative, const QImage& image);

    platform::FakeClock clock{100000};
    std::unique_ptr<platform::ScopedClock> clockGuard;
    std::vector<QString> skinErrors;

private:
    QTemporaryDir dir_;
};

// A picture of one colour.
QImage Solid(int width, int height, QColor colour);

// Mouse events sent straight to a widget.
void Press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton);
void Release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton);
void Move(QWidget* w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton);
void DoubleClick(QWidget* w, QPoint p);

// Pixels of `image` inside `rect` for which `pred` holds.
int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& pred);

}  // namespace testsupport

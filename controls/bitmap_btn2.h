#pragma once
// The simpler image button: a pressed picture that also serves the latched
// look, an optional shape, captions in one of five placements, and an
// optional toggle-on-click mode (the owner's check boxes). Unlike the rest of
// the family it clicks the platform's way (press and release on the button,
// no debounce, no double click), and it posts 1153 (WM_USER+129) to its
// owner when the pointer enters it. Its clicks reach the owner as every image
// button's do: WM_COMMAND with control id 0 and its window id.
#include "controls/bitmap_btn.h"

namespace controls {

class CBitmapBtn2 : public CBitmapBtn {
    Q_OBJECT
public:
    explicit CBitmapBtn2(QWidget* parent = nullptr);

    // Whether a click flips the latched look.
    bool toggleOnClick = false;

    // Keeps the hover look.
    void SetLatched(bool state) override;

    // Shapes the button by a mask picture (white is cut away); a null
    // picture removes the shape.
    void SetMaskPicture(const QImage& mask);

    // Captions: SetTextAlign 0 left, 1 centred, 2 centred leaving 35 pixels
    // on the right, 3 centred leaving 15, 4 left 5 pixels in; other values
    // draw no caption. The three-colour SetTextColours gives the colours.
    void SetLeftOffset(int offset);

    QImage Compose() const override;

protected:
    // The button never takes the focus, so keys never reach it; the mouse
    // goes the platform's way.
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // Entering also posts to the owner, and counts with a button held.
    void enterEvent(QEnterEvent*) override;

private:
    QImage mask_;
    int leftOffset_ = 0;
};

}  // namespace controls

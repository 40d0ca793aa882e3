#pragma once
// The colour dialog: a colour picture, a click on which takes the colour of
// the clicked pixel, a preview swatch of the current choice, and confirm,
// cancel and close buttons. exec() returns 1 when the user confirmed; any
// other result (2 for cancel, close and Escape) means the caller's colour
// stays as it was, and pickedColour is then back to the colour it held
// before the first pick.
//
// The window is titled "Talvex_Infomation" and registered under that title,
// so the main window can close it with WM_CLOSE.
#include <QCursor>
#include <QString>

#include <optional>

#include "dialogs/skinned_dialog.h"

namespace controls {
class CBitmapBtn;
}

namespace dialogs {

class CColorDlg : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Talvex_Infomation";
    static constexpr int kConfirmed = 1;  // any other result: unchanged
    static constexpr int kCancelled = 2;
    // Picking the colour of a sensitivity level, the one use the program has.
    static constexpr int kSensitivityMode = 3;

    explicit CColorDlg(QWidget* parent = nullptr);

    int mode = kSensitivityMode;
    // The value line, e.g. "3000 DPI: ".
    QString captionText;
    // Set before the dialog runs, read back after it confirmed.
    controls::COLORREF pickedColour = 0;

    // The window skinning procedure (done on first show).
    void Skin() override;

    // The colour picture's and the preview swatch's areas (window
    // coordinates), from the layout file.
    QRect PickerRect() const { return picker_; }
    QRect PreviewRect() const { return preview_; }
    // True while the pointer is over the colour picture.
    bool PointerOverPicker() const { return overPicker_; }

    controls::CBitmapBtn* CloseButton() const { return close_; }
    controls::CBitmapBtn* CancelButton() const { return cancel_; }
    controls::CBitmapBtn* ConfirmButton() const { return confirm_; }

    void reject() override;
    void done(int result) override;

protected:
    void PaintContents(QPainter& painter) const override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void TrackPointer(QPoint at);
    // The frame drawn around the preview swatch.
    QRect PreviewFrame() const { return preview_.adjusted(-1, -1, 1, 1); }

    QRect picker_;
    QRect preview_;
    bool overPicker_ = false;
    // The colour before the first pick, restored when the choice is
    // cancelled.
    std::optional<controls::COLORREF> colourBefore_;
    QCursor pickerCursor_{Qt::CrossCursor};
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* cancel_ = nullptr;
    controls::CBitmapBtn* confirm_ = nullptr;
};

}  // namespace dialogs

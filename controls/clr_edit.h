#pragma once
// An edit field with its own text and background colours and an optional
// signed-integer filter. Every typed character, whether the filter keeps it
// or not, posts 1096 (WM_USER+72) with the control id to the owner window.
#include <QFont>
#include <QLineEdit>

#include "controls/control_support.h"

namespace controls {

class CClrEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CClrEdit(QWidget* parent = nullptr);

    // Set directly by the owner; the field picks them up when it paints.
    COLORREF textColour = 0xFFFFFF;
    COLORREF backgroundColour = 0x000000;
    int controlId = 0;

    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;
    // Only digits, "-" and backspace are inserted from now on.
    void SetSignedInteger() { signedInteger_ = true; }
    bool SignedInteger() const { return signedInteger_; }
    // The field's font ("Tahoma", 12 pixels, weight 500), for the owner to
    // apply.
    const QFont& Font() const { return font_; }

protected:
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void ApplyColours();

    HWND owner_ = 0;
    bool signedInteger_ = false;
    QFont font_;
    COLORREF appliedText_ = 0xFFFFFFFF;
    COLORREF appliedBackground_ = 0xFFFFFFFF;
};

}  // namespace controls

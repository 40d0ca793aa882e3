/*
 * Implements the coloured edit field: the constructor sets up the font and applies the first
 * colours, each paint copies the public colour fields into the palette when they have changed, and
 * each key press that types a character or Backspace goes through the optional integer filter and
 * is then reported to the owner window.
 */
#include "controls/clr_edit.h"

#include <QKeyEvent>
#include <QPalette>

namespace controls {

CClrEdit::CClrEdit(QWidget* parent) : QLineEdit(parent) {
    font_ = QFont(QStringLiteral("Tahoma"));
    font_.setStyleHint(QFont::SansSerif);
    font_.setPixelSize(12);
    font_.setWeight(static_cast<QFont::Weight>(500));
    setFrame(false);
    ApplyColours();
}

HWND CClrEdit::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

void CClrEdit::ApplyColours() {
    // The applied copies start at 0xFFFFFFFF, outside the 0x00BBGGRR range that RGB produces, so
    // the first call normally sets the palette; later calls skip the palette work until the owner
    // changes a field.
    if (appliedText_ == textColour && appliedBackground_ == backgroundColour) return;
    appliedText_ = textColour;
    appliedBackground_ = backgroundColour;
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, ToQColor(textColour));
        pal.setColor(group, QPalette::Base, ToQColor(backgroundColour));
        pal.setColor(group, QPalette::Window, ToQColor(backgroundColour));
    }
    setPalette(pal);
}

void CClrEdit::paintEvent(QPaintEvent* e) {
    ApplyColours();
    QLineEdit::paintEvent(e);
}

void CClrEdit::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    const bool backspace = e->key() == Qt::Key_Backspace;
    // Backspace is checked by key because its text is not printable.
    const bool typed = backspace || (!text.isEmpty() && text.at(0).isPrint());
    if (!typed) {
        // Navigation keys and shortcuts are not typed characters.
        QLineEdit::keyPressEvent(e);
        return;
    }
    bool keep = true;
    if (signedInteger_ && !backspace) {
        const QChar c = text.at(0);
        // With the filter on, only a single digit or minus is kept, so "-" is accepted anywhere in
        // the text, not just first; a rejected key is still accepted so it goes no further.
        keep = text.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'));
    }
    if (keep) QLineEdit::keyPressEvent(e);
    else e->accept();
    // Sent after the key was kept or swallowed alike, with wParam 0.
    platform::PostMessage(OwnerWindow(), kEditCharMsg, 0, static_cast<LPARAM>(controlId));
}

}  // namespace controls

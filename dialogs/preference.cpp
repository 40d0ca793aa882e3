/*
 * Lays out and runs the preference dialog from the current language's layout file. Skin places the
 * close, confirm and language buttons and the two-button notice switch, and PaintContents draws
 * the texts through DrawFittedLayoutText. The language button opens a menu whose choice returns
 * through OnMenuChoice. ChooseLanguage then selects the language, re-skins and calls
 * onLanguageChanged. The caller sets languageId and onScreenDisplay before exec and reads them
 * after kConfirmed.
 */
#include "dialogs/preference.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/bitmap_btn.h"
#include "dialogs/layout_keys.h"
#include "controls/btn_menu.h"

namespace dialogs {

using controls::CBitmapBtn;
using controls::CBtnMenu;

namespace {
namespace keys = layout::preference;
using layout::Key;

// Language names sit at kFirstLanguageItem plus the language id.
QString FunctionText(std::uint32_t number) {
    return QString::fromStdString(skin::LookupFunctionText(number));
}
}  // namespace

void DrawFittedLayoutText(QPainter& p, std::string_view section, std::string_view key, unsigned align) {
    const skin::LayoutItem item = skin::ReadLayoutItem(section, key);
    const QRect rect = skin::ToQRect(item.rect);
    const QString text = QString::fromStdString(skin::ExpandLineBreaks(item.text));
    const QFontMetrics metrics(p.font());
    const int qtAlign = align == skin::kTextRight ? Qt::AlignRight : align == skin::kTextCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    // This is the height of the text wrapped to the rectangle's width, measured in a tall box so
    // the wrapping is not cut short. Up to one font line means a single line.
    const int needed = metrics.boundingRect(QRect(0, 0, rect.width(), 4096), Qt::TextWordWrap | qtAlign, text).height();
    // For example, with a 20-pixel line and a text needing 60, a rectangle at least 60 high gets
    // the wrapped text from its top. A lower one gets one centred line ending in an ellipsis.
    if (needed <= metrics.height()) {
        skin::DrawLayoutText(section, key, p, align | skin::kTextWordBreak | skin::kTextNoPrefix);
    } else if (rect.height() >= needed) {
        skin::DrawFormattedText(p, rect, text, align | skin::kTextWordBreak | skin::kTextNoPrefix);
    } else {
        skin::DrawFormattedText(p, rect, text,
                                align | skin::kTextSingleLine | skin::kTextVCenter | skin::kTextEndEllipsis | skin::kTextNoPrefix);
    }
}

CPreference::CPreference(QWidget* parent) : CSkinnedDialog(parent, kTitle, keys::kPositions) {}

void CPreference::Skin() {
    BeginSkin(keys::kScreen);
    PlaceButton(close_, keys::kClose, [this] { reject(); }, false);
    PlaceButton(confirm_, keys::kOk, [this] { done(kConfirmed); });
    const skin::LayoutItem item = PlaceButton(language_, keys::kLanguage, [this] { OpenLanguageMenu(); }, false);
    // The caption leaves room on the right for the picture's drop-down arrow.
    language_->SetTextRect(12, 2, item.rect.Width() - 28, item.rect.Height());
    language_->SetTextAlign(CBitmapBtn::kAlignLeft);
    language_->SetCaption(FunctionText(static_cast<std::uint32_t>(languageId + skin::kFirstLanguageItem)));
    // The switch is two buttons in one place: off as the pictures show it,
    // on as their pressed look.
    PlaceButton(noticesOff_, keys::kNoticeSwitch, [this] { SetOnScreenDisplay(1); }, false);
    const skin::LayoutItem sw = PlaceButton(noticesOn_, keys::kNoticeSwitch, [this] { SetOnScreenDisplay(0); }, false);
    // Both buttons come from the same layout key, so the on button takes a ".on" suffix. All its
    // normal, hover and pressed pictures are the screen's pressed picture, cut at the switch's
    // rectangle.
    skin::NameControl(noticesOn_, keys::kPositions, Key(keys::kNoticeSwitch) + ".on");
    const skin::ScreenPictures& pictures = WindowSkin().Pictures();
    skin::SetStateImages(noticesOn_, noticesOn_->StatePictures(), pictures.down, pictures.down, pictures.down,
                         pictures.disabled, sw.rect.left, sw.rect.top, sw.rect.right, sw.rect.bottom);
    // Any stored value other than 1 becomes 0 here, and this call also picks which button is
    // visible.
    SetOnScreenDisplay(onScreenDisplay == 1 ? 1 : 0);
    EndSkin();
}

controls::CBitmapBtn* CPreference::NoticeSwitch() const { return onScreenDisplay == 1 ? noticesOn_ : noticesOff_; }

void CPreference::SetOnScreenDisplay(int value) {
    onScreenDisplay = value;
    // The null checks let this run before Skin has made the buttons.
    if (noticesOff_) noticesOff_->setVisible(value != 1);
    if (noticesOn_) noticesOn_->setVisible(value == 1);
}

void CPreference::PaintContents(QPainter& p) const {
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, skin::kTextLeft | skin::kTextSingleLine | skin::kTextVCenter | skin::kTextNoPrefix);
    p.setFont(skin::SkinFont(18));
    DrawFittedLayoutText(p, keys::kPositions, Key(keys::kLanguageLabel), skin::kTextLeft);
    DrawFittedLayoutText(p, keys::kPositions, Key(keys::kNote), skin::kTextLeft);
    DrawFittedLayoutText(p, keys::kPositions, Key(keys::kVersion), skin::kTextRight);
    DrawFittedLayoutText(p, keys::kPositions, Key(keys::kNoticeLabel), skin::kTextLeft);
}

void CPreference::reject() {
    // A language menu still open is closed before the dialog ends.
    CloseOwnMenu();
    done(kCancelled);
}

void CPreference::OpenLanguageMenu() {
    CBtnMenu* menu = CBtnMenu::Open(this, Handle());
    const QString normal = skin::ProgramPath("Skins/Menu/lan_menu_normal.jpg");
    const QString over = skin::ProgramPath("Skins/Menu/lan_menu_over.jpg");
    menu->SetMenuPictures(normal, over, over, normal, QString(), false);
    // The menu opens at the button's bottom-left corner in screen coordinates. The button's top is
    // passed as the edge for a menu that has to open above it.
    const QPoint at = language_ ? language_->mapToGlobal(QPoint(0, language_->height())) : mapToGlobal(QPoint());
    menu->SetPosition(at.x(), at.y());
    if (language_) menu->SetBottomWhenAbove(at.y() - language_->height());
    menu->SetRowText(15);
    menu->SetRowHeight(33);
    // Three rows with ids kFirstLanguageItem to kFirstLanguageItem + 2. The chosen id comes back
    // through OnMenuChoice.
    for (int i = 0; i < 3; ++i) {
        const int id = skin::kFirstLanguageItem + i;
        menu->AddItem(FunctionText(static_cast<std::uint32_t>(id)), id, 0, true);
    }
    menu->Create();
}

void CPreference::OnMenuChoice(int item) { ChooseLanguage(item); }

void CPreference::ChooseLanguage(int item) {
    CloseOwnMenu();
    const int id = item - skin::kFirstLanguageItem;
    // Choosing the language already in force, or an id outside 0 to 15, changes nothing: there is
    // no re-skin and no onLanguageChanged.
    if (id < 0 || id > 15 || id == languageId) return;
    languageId = id;
    skin::SelectLanguage(languageId);
    // The re-skin comes after SelectLanguage so the layout texts are read in the new language. The
    // caption is then set to the chosen item's text.
    Skin();
    if (language_) language_->SetCaption(FunctionText(static_cast<std::uint32_t>(item)));
    if (onLanguageChanged) onLanguageChanged();
}

}  // namespace dialogs

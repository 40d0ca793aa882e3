#include "dialogs/preference.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "controls/bitmap_btn.h"
#include "dialogs/dialog_support.h"
#include "controls/btn_menu.h"

namespace dialogs {

using controls::CBitmapBtn;
using controls::CBtnMenu;

namespace {
constexpr const char* kPositions = "OPTION_POS";
constexpr const char* kScreen = "OPTION_SCREEN";

skin::LayoutItem PlaceButton(QWidget* parent, CBitmapBtn*& button, std::string_view key) {
    QWidget* widget = button;
    const skin::ControlFactory make = [](QWidget* p) -> QWidget* { return new CBitmapBtn(p); };
    skin::LayoutItem item = skin::PlaceControl(parent, widget, kPositions, key, make);
    button = static_cast<CBitmapBtn*>(widget);
    return item;
}

QString FunctionText(std::uint32_t number) {
    return QString::fromStdString(skin::LookupFunctionText(number));
}

// The menu belongs to this dialog when it reports here.
void CloseOwnMenu(controls::HWND owner) {
    if (CBtnMenu* menu = CBtnMenu::Current(); menu && menu->Owner() == owner) CBtnMenu::CloseCurrent();
}
}  // namespace

void DrawFittedLayoutText(QPainter& p, std::string_view section, std::string_view key, unsigned align) {
    const skin::LayoutItem item = skin::ReadLayoutItem(section, key);
    const QRect rect = skin::ToQRect(item.rect);
    const QString text = QString::fromStdString(skin::ExpandLineBreaks(item.text));
    const QFontMetrics metrics(p.font());
    const int qtAlign = align == skin::kTextRight ? Qt::AlignRight : align == skin::kTextCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    const int needed = metrics.boundingRect(QRect(0, 0, rect.width(), 4096), Qt::TextWordWrap | qtAlign, text).height();
    if (needed <= metrics.height()) {
        skin::DrawLayoutText(section, key, p, align | skin::kTextWordBreak | skin::kTextNoPrefix);
    } else if (rect.height() >= needed) {
        skin::DrawFormattedText(p, rect, text, align | skin::kTextWordBreak | skin::kTextNoPrefix);
    } else {
        skin::DrawFormattedText(p, rect, text,
                                align | skin::kTextSingleLine | skin::kTextVCenter | skin::kTextEndEllipsis | skin::kTextNoPrefix);
    }
}

CPreference::CPreference(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle(QString::fromLatin1(kTitle));
    setModal(true);
    hwnd_ = platform::RegisterWindow(kTitle, this, [this](std::uint32_t m, controls::WPARAM w, controls::LPARAM l) {
        return OnMessage(m, w, l);
    });
    controls::SetWindowHandle(this, hwnd_);
}

CPreference::~CPreference() { CloseOwnMenu(hwnd_); }

void CPreference::Skin() {
    skin_.Begin(this, kScreen);
    skin::LayoutItem item = PlaceButton(this, close_, "1");
    skin_.CutStateImages(close_, close_->StatePictures(), item.rect);

    item = PlaceButton(this, confirm_, "2");
    skin_.CutStateImages(confirm_, confirm_->StatePictures(), item.rect);
    confirm_->SetCaption(QString::fromStdString(item.text));
    confirm_->SetToolTip(QString::fromStdString(item.text), true);

    item = PlaceButton(this, language_, "3");
    skin_.CutStateImages(language_, language_->StatePictures(), item.rect);
    // The caption leaves room on the right for the picture's drop-down arrow.
    language_->SetTextRect(12, 2, item.rect.Width() - 28, item.rect.Height());
    language_->SetTextAlign(CBitmapBtn::kAlignLeft);
    language_->SetCaption(FunctionText(static_cast<std::uint32_t>(languageId + skin::kFirstLanguageItem)));
    skin_.End();
    laidOut_ = true;
    update();
}

void CPreference::showEvent(QShowEvent* e) {
    if (!laidOut_) {
        Skin();
        dialogs::CenterOverOwner(this);
    }
    QDialog::showEvent(e);
}

QImage CPreference::Compose() const {
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    if (!skin_.Background().isNull()) p.drawImage(0, 0, skin_.Background());
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(kPositions, "11", p, skin::kTextLeft | skin::kTextSingleLine | skin::kTextVCenter | skin::kTextNoPrefix);
    p.setFont(skin::SkinFont(18));
    DrawFittedLayoutText(p, kPositions, "12", skin::kTextLeft);
    DrawFittedLayoutText(p, kPositions, "13", skin::kTextLeft);
    DrawFittedLayoutText(p, kPositions, "14", skin::kTextRight);
    return canvas;
}

void CPreference::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Compose());
}

void CPreference::mousePressEvent(QMouseEvent* e) {
    CloseOwnMenu(hwnd_);
    QDialog::mousePressEvent(e);
}

void CPreference::reject() {
    CloseOwnMenu(hwnd_);
    done(kCancelled);
}

void CPreference::OpenLanguageMenu() {
    CBtnMenu* menu = CBtnMenu::Open(this, hwnd_);
    const QString normal = skin::ProgramPath("Skins/Menu/lan_menu_normal.jpg");
    const QString over = skin::ProgramPath("Skins/Menu/lan_menu_over.jpg");
    menu->SetMenuPictures(normal, over, over, normal, QString(), false);
    const QPoint at = language_ ? language_->mapToGlobal(QPoint(0, language_->height())) : mapToGlobal(QPoint());
    menu->SetPosition(at.x(), at.y());
    menu->SetRowText(15);
    menu->SetRowHeight(33);
    for (int i = 0; i < 3; ++i) {
        const int id = skin::kFirstLanguageItem + i;
        menu->AddItem(FunctionText(static_cast<std::uint32_t>(id)), id, 0, true);
    }
    menu->Create();
}

void CPreference::ChooseLanguage(int item) {
    CloseOwnMenu(hwnd_);
    const int id = item - skin::kFirstLanguageItem;
    if (id < 0 || id > 15 || id == languageId) return;
    languageId = id;
    skin::SelectLanguage(languageId);
    Skin();
    if (language_) language_->SetCaption(FunctionText(static_cast<std::uint32_t>(item)));
    if (onLanguageChanged) onLanguageChanged();
}

platform::LRESULT CPreference::OnMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    switch (msg) {
    case controls::WM_CLOSE:
        reject();
        return 0;
    case controls::kMenuChoiceMsg:
        ChooseLanguage(static_cast<int>(controls::HighWord(static_cast<std::uintptr_t>(lParam))));
        return 0;
    case controls::WM_COMMAND: {
        if (controls::HighWord(wParam) != controls::BN_CLICKED) return 0;
        // A command closes an open menu first; the language button then
        // opens a fresh one, so two presses in a row leave one menu.
        CloseOwnMenu(hwnd_);
        const auto from = static_cast<controls::HWND>(lParam);
        if (confirm_ && from == confirm_->Handle()) done(kConfirmed);
        else if (close_ && from == close_->Handle()) reject();
        else if (language_ && from == language_->Handle()) OpenLanguageMenu();
        return 0;
    }
    default:
        return 0;  // 1322 and anything else: nothing to do here
    }
}

}  // namespace dialogs

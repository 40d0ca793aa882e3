// controls-gallery: every skinned control in each of its states, drawn with
// the skin of the program folder (FENNIMO_PROGRAM_DIR when set, otherwise
// the folder of this program), in the language given as the first argument
// (1 English, 2 Czech, other values the third layout file; default 1).
//
// The window shows the image buttons cut from the warning dialog's pictures,
// the PNG buttons of the main window, menu rows and a scrolling drop-down
// menu with an open submenu, sliders with their value tip, the skinned
// scrollbar, the list box, the edit field and both warning layouts.
#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/btn_menu.h"
#include "controls/clr_edit.h"
#include "controls/list_box_ex.h"
#include "controls/resource_bitmaps.h"
#include "controls/skin_scrollbar.h"
#include "controls/slider.h"
#include "dialogs/layout_keys.h"
#include "dialogs/warn_dlg.h"
#include "mainwindow/layout_keys.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "tools/preview-support/preview_support.h"

using namespace controls;

namespace {

// Bold light-grey heading placed at a fixed position over a gallery section.
QLabel* Title(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #d0d0d0; font-weight: bold;"));
    label->move(x, y);
    return label;
}

// Dimmer caption under a single control, naming the state it shows.
QLabel* Note(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #909090;"));
    label->move(x, y);
    return label;
}

// Image buttons cut from the warning dialog's pictures at its OK button.
void AddImageButtons(QWidget* w, int top) {
    Title(w, QStringLiteral("CBitmapBtn (WARN_SCREEN at WARN_POS 2)"), 10, top);
    namespace keys = dialogs::layout::warn;
    // The OK button's layout rect is cut from each of the warning screen's state pictures, so
    // every button shows the same region.
    const skin::ScreenPictures pictures = skin::LoadScreenPictures(keys::kScreen);
    const skin::LayoutItem item = skin::ReadLayoutItem(keys::kPositions, dialogs::layout::Key(keys::kOk));
    const QRect rect = skin::ToQRect(item.rect);
    struct State {
        const char* name;
        bool hover, latched, down, disabled;
    };
    // Each entry forces one look. "disabled+latched" checks that the latched picture and the
    // disabled state combine.
    const State states[] = {{"normal", false, false, false, false}, {"hover", true, false, false, false},
                            {"held down", false, false, true, false}, {"latched", false, true, false, false},
                            {"disabled", false, false, false, true}, {"disabled+latched", false, true, false, true}};
    int x = 10;
    for (const State& s : states) {
        auto* b = new CBitmapBtn(w);
        b->setGeometry(x, top + 22, rect.width(), rect.height());
        b->SetStateImages(pictures.main, pictures.over, pictures.down, pictures.disabled, rect);
        b->SetCaption(QString::fromStdString(item.text));
        b->SetLatched(s.latched);
        b->SetHover(s.hover);
        b->setDown(s.down);
        b->setEnabled(!s.disabled);
        // Forced hover and held-down buttons ignore the mouse, so the real pointer cannot clear
        // the state they are meant to show.
        b->setAttribute(Qt::WA_TransparentForMouseEvents, s.hover || s.down);
        Note(w, QString::fromLatin1(s.name), x, top + 26 + rect.height());
        // Buttons sit side by side with a 12-pixel gap.
        x += rect.width() + 12;
    }
}

// The PNG buttons of the main window: the first picture set of the skin.
void AddPngButtons(QWidget* w, int top) {
    const QDir skins(skin::ProgramPath("skins"));
    // File names are sorted, so the first match is the same on every run. With no match, value(0)
    // gives an empty title and the section stops after the heading.
    const QStringList normals = skins.entryList({QStringLiteral("*_normal.png")}, QDir::Files, QDir::Name);
    Title(w, QStringLiteral("CPngListBtn (%1) and CBitmapBtn2").arg(normals.value(0)), 10, top);
    if (normals.isEmpty()) return;
    // Strips the 11-character suffix, e.g. "play_normal.png" becomes "play", the base name
    // LoadButtonPictures expects.
    const std::string base = normals.first().chopped(int(strlen("_normal.png"))).toStdString();
    const skin::ButtonPictures pics = skin::LoadButtonPictures(base, false);
    const QImage& normal = pics.states[skin::ButtonState::Normal];
    // The mouse screen's main picture serves as the page behind the buttons. Its top-left corner,
    // the size of one button, is used as each button's background.
    QImage page = skin::ScreenPictures(skin::LoadScreenPictures("MOUSESCREEN")).main;
    const char* names[] = {"normal", "hover", "latched", "disabled"};
    int x = 10;
    for (int i = 0; i < 4; ++i) {
        auto* b = new CPngListBtn(w);
        b->setGeometry(x, top + 22, normal.width(), normal.height());
        b->SetStatePictures(pics.states[skin::ButtonState::Normal], pics.states[skin::ButtonState::Hover],
                            pics.states[skin::ButtonState::Pressed], pics.states[skin::ButtonState::Disabled]);
        b->SetBackground(page, QRect(0, 0, normal.width(), normal.height()));
        b->SetRowCaption(QString::number(i + 1), 0);
        b->SetTextAlign(CBitmapBtn::kAlignCentre);
        b->SetTextColours(0xD0D0D0, 0xFFFFFF);
        // The comma operator sets hover and makes the button ignore the mouse in one statement, as
        // with the image buttons above.
        if (i == 1) b->SetHover(true), b->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (i == 2) b->SetLatched(true);
        if (i == 3) b->setEnabled(false);
        Note(w, QString::fromLatin1(names[i]), x, top + 26 + normal.height());
        // Steps at least 90 pixels so the state captions do not overlap, e.g. a 40-wide picture
        // steps 90 and a 100-wide one steps 112.
        x += std::max(normal.width() + 12, 90);
    }
    // Three CBitmapBtn2 buttons reuse the same pictures: plain, latched and disabled.
    for (int i = 0; i < 3; ++i) {
        auto* b = new CBitmapBtn2(w);
        b->setGeometry(x, top + 22, normal.width(), normal.height());
        b->SetStatePictures(pics.states[skin::ButtonState::Normal], pics.states[skin::ButtonState::Hover],
                            pics.states[skin::ButtonState::Pressed], pics.states[skin::ButtonState::Disabled]);
        b->SetCaption(QStringLiteral("T"));
        b->toggleOnClick = true;
        b->SetLatched(i == 1);
        b->setEnabled(i != 2);
        Note(w, QString::fromLatin1(i == 0 ? "btn2" : i == 1 ? "btn2 latched" : "btn2 disabled"), x,
             top + 26 + normal.height());
        x += std::max(normal.width() + 12, 110);
    }
}

// Menu pictures live under the program folder's Skins/Menu, with file names containing spaces.
QString MenuPath(const char* name) { return skin::ProgramPath(std::string("Skins/Menu/") + name); }

// Menu rows in each state, cut from the function menu's pictures.
void AddMenuRows(QWidget* w, int top) {
    Title(w, QStringLiteral("CBitmapListBtn (menu rows)"), 10, top);
    QImage normal, over, down;
    skin::LoadPicture(MenuPath("function_drop down menu_normal.jpg"), normal);
    skin::LoadPicture(MenuPath("function_drop down menu_over.jpg"), over);
    skin::LoadPicture(MenuPath("function_drop down menu_down.jpg"), down);
    const int rowHeight = 24;
    // Each row shows only the top 24-pixel band of the full-width menu pictures.
    const QRect rect(0, 0, normal.width(), rowHeight);
    struct State {
        const char* name;
        bool hover, latched, grey, submenu;
    };
    const State states[] = {{"normal", false, false, false, false}, {"hover", true, false, false, false},
                            {"highlighted", false, true, false, false}, {"grey", false, false, true, false},
                            {"submenu", false, false, false, true}};
    int x = 10;
    for (const State& s : states) {
        auto* row = new CBitmapListBtn(w);
        row->setGeometry(x, top + 22, rect.width(), rect.height());
        // The normal picture doubles as the disabled one.
        row->SetStateImages(normal, over, down, normal, rect);
        row->SetTextAlign(CBitmapBtn::kAlignLeft);
        row->SetRowCaption(QString::fromLatin1(s.name), 6);
        // The grey state is shown only through the text colour. Hover and pressed text use the
        // same colour.
        const COLORREF colour = s.grey ? 0x808080 : 0xFFFFFF;
        row->SetTextColours(colour, colour);
        // The submenu arrow is drawn 19 pixels in from the row's right edge and 7 pixels down.
        if (s.submenu) row->SetRowPicture(kSubmenuArrowBitmap, rect.width() - 19, 7);
        row->SetHover(s.hover);
        row->SetLatched(s.latched);
        if (s.hover) row->setAttribute(Qt::WA_TransparentForMouseEvents);
        x += rect.width() + 12;
    }
}

// Created sliders are appended to sliders so the delayed step in main can open the first one's
// value tip.
void AddSliders(QWidget* w, int top, std::vector<CPngHSliderBar*>& sliders) {
    Title(w, QStringLiteral("CPngHSliderBar (SENSISCREEN at SLIDERS 3, skins/ball.png)"), 10, top);
    const skin::ScreenPictures pictures = skin::LoadScreenPictures("SENSISCREEN");
    const skin::LayoutItem item = skin::ReadLayoutItem(
        mainwindow::layout::kSliders, dialogs::layout::Key(mainwindow::layout::kLevelSlider));
    QImage ball;
    skin::LoadAlphaImage(skin::ProgramPath("skins/ball.png"), ball);
    const char* names[] = {"position 2 of 0..6, ticks", "position 6, disabled"};
    for (int i = 0; i < 2; ++i) {
        auto* slider = new CPngHSliderBar(w);
        // The slider is sized like the level slider's layout rect, and the two sliders are placed
        // 50 pixels apart vertically.
        const QRect rect(10, top + 60 + i * 50, item.rect.Width(), item.rect.Height());
        // Control ids are 10005 and 10006.
        slider->Create(10005 + i, w, rect);
        // The track is cut from the sensitivity screen's main and over pictures at the same layout
        // rect.
        slider->SetTrackPictures(pictures.main, pictures.over, item.rect.left, item.rect.top, item.rect.right,
                                 item.rect.bottom);
        slider->SetThumbPictures(ball, QImage(), false);
        // Range 0..6 gives seven positions. The first slider sits at 2 with ticks, the second at
        // the end, 6, and is disabled.
        slider->SetRange(0, 6);
        slider->SetPos(i == 0 ? 2 : 6);
        if (i == 0) slider->ShowTicks();
        slider->setEnabled(i == 0);
        Note(w, QString::fromLatin1(names[i]), rect.right() + 10, rect.top());
        sliders.push_back(slider);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    preview::UsePreviewSkin(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Fennimo controls gallery"));
    // A palette rather than a style sheet: style sheets would override the
    // colours the controls set on themselves.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x24));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(1000, 1000);
    window.move(0, 0);
    // The window is registered with an empty name and a handler that answers 0 to every message,
    // so controls that look up their owner's handle find one.
    const HWND owner = platform::RegisterWindow("", &window, [](std::uint32_t, WPARAM, LPARAM) -> platform::LRESULT {
        return 0;
    });
    SetWindowHandle(&window, owner);

    // Sections are stacked at fixed vertical offsets that match the 1000×1000 window.
    AddImageButtons(&window, 10);
    AddPngButtons(&window, 100);
    AddMenuRows(&window, 200);
    std::vector<CPngHSliderBar*> sliders;
    AddSliders(&window, 250, sliders);

    // Scrollbars at the top, in the middle and at the end of 12 entries,
    // and one without a thumb.
    Title(&window, QStringLiteral("CSkinScrollBar"), 10, 400);
    const QImage barSkin = ResourceBitmap(kScrollBarSkinBitmap);
    for (int i = 0; i < 4; ++i) {
        auto* bar = new CSkinScrollBar(&window);
        bar->setGeometry(10 + i * 40, 425, 12, 192);
        bar->SetSkin(barSkin);
        // Twelve entries (0..11) with a page of 8 allow positions 0 to 4, so 0, 2 and 4 show top,
        // middle and end. The fourth bar has eight entries (0..7), exactly one page, so it has no
        // thumb.
        bar->SetScrollRange(0, i == 3 ? 7 : 11);
        bar->SetPageSize(8);
        bar->SetScrollPos(i == 0 ? 0 : i == 1 ? 2 : 4);
    }

    Title(&window, QStringLiteral("CListBoxEx"), 200, 400);
    for (int i = 0; i < 2; ++i) {
        auto* list = new CListBoxEx(&window);
        list->setGeometry(200 + i * 250, 425, 230, 192);
        list->SetSkinColours();
        list->SetTallItems();
        list->SetWhiteText();
        // Seven entries fit without scrolling in 192 pixels of tall rows. The second entry is
        // selected in both lists, and the second list is disabled.
        for (int n = 1; n <= 7; ++n) list->AddItem(QStringLiteral("Macro %1").arg(n));
        list->SetCurSel(1);
        list->setEnabled(i == 0);
    }

    Title(&window, QStringLiteral("CClrEdit"), 710, 400);
    auto* edit = new CClrEdit(&window);
    edit->setGeometry(710, 425, 120, 22);
    edit->SetSignedInteger();
    // The edit is given its own Font() explicitly, as the second edit is after its colours change.
    edit->setFont(edit->Font());
    edit->setText(QStringLiteral("-120"));
    auto* edit2 = new CClrEdit(&window);
    edit2->setGeometry(710, 455, 120, 22);
    edit2->textColour = 0x000000;
    edit2->backgroundColour = 0xECCC01;
    edit2->setFont(edit2->Font());
    edit2->setText(QStringLiteral("Coloured"));

    // Both warning layouts, drawn as the dialog draws itself.
    Title(&window, QStringLiteral("CWarnDlg kinds 12 and 19"), 10, 630);
    for (int i = 0; i < 2; ++i) {
        // Each dialog is skinned and rendered off screen with grab(), shown as a 75% picture, then
        // deleted, since only the image is kept.
        auto* dlg = new dialogs::CWarnDlg(&window, i == 0 ? 12 : 19);
        dlg->Skin();
        QImage image = dlg->grab().toImage();
        auto* label = new QLabel(&window);
        label->setPixmap(QPixmap::fromImage(image.scaled(image.size() * 0.75, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
        label->move(10 + i * 470, 655);
        delete dlg;
    }
    window.show();

    // A scrolling menu with a grey entry and an open submenu, beside the
    // gallery; the value tip above the first slider.
    QTimer::singleShot(200, &window, [&window, &sliders] {
        CBtnMenu* menu = CBtnMenu::Open(&window);
        const QString normal = MenuPath("function_drop down menu_normal.jpg");
        const QString over = MenuPath("function_drop down menu_over.jpg");
        const QString down = MenuPath("function_drop down menu_down.jpg");
        menu->SetMenuPictures(normal, over, down, normal, QString(), false);
        menu->SetSubmenuPictures(normal, over, down, normal, QString(), false);
        menu->SetRowHeight(24);
        // Twelve items with eight visible rows make the menu scroll.
        menu->SetVisibleRows(8);
        menu->SetRowText(6);
        menu->SetPosition(window.geometry().right() + 10, 40);
        for (int i = 0; i < 12; ++i)
            menu->AddItem(QString::fromStdString(skin::LookupFunctionText(0xA0 + i)), 0xA0 + i, 0, i != 3);
        // Both sub-items attach to item 1, so item 1 is the one with the submenu.
        menu->AddSubItem(1, QStringLiteral("Inner one"), 1, 0, true);
        menu->AddSubItem(1, QStringLiteral("Inner two"), 2, 0, true);
        menu->Create();
        menu->Highlight(4);
        // Tracking a point inside row 1 opens its submenu while row 4 stays highlighted.
        menu->TrackPoint(menu->Rows()[1]->mapToGlobal(QPoint(10, 5)));
        if (!sliders.empty()) {
            CPngHSliderBar* slider = sliders.front();
            CTipDlg* tip = slider->Tip();
            tip->SetTipText(QString::number(slider->GetPos()));
            // The tip is placed 36 pixels above the thumb's top-left corner and 9 pixels to the
            // left.
            tip->move(slider->mapToGlobal(slider->ThumbRect().topLeft()) + QPoint(-9, -36));
            tip->show();
        }
    });
    return app.exec();
}

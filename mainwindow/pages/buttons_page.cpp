/*
 * Lays out seven button rows from the mouse layout, each with a function button, a number button
 * and a link button, and keeps the function captions in step with the current profile. Pressing a
 * function button opens a menu of function codes built from a fixed range and a submenu table. The
 * menu's choice comes back through the message router to Assign, which applies it to the row that
 * OpenFunctionMenu remembered. A timer started by Show polls the pointer so that the number and
 * link buttons of the row under it look pressed.
 */
#include "mainwindow/pages/buttons_page.h"

#include <QCursor>
#include <QTimer>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "dialogs/dialog_support.h"
#include "mainwindow/outcome_warnings.h"
#include "mainwindow/profile_ops.h"
#include "mainwindow/settings_model.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "store/macro_files.h"

namespace mainwindow {

using controls::CBtnMenu;
using controls::CPngListBtn;

namespace {

// The function menu: its entries, and the three that open a submenu of key
// codes.
constexpr std::uint32_t kFirstFunction = 160;
// The range is inclusive, so the menu has twelve top entries, 160 through 171.
constexpr std::uint32_t kLastFunction = 171;
struct Submenu {
    std::uint32_t parent, first, last;
};
// Each entry names a parent code and an inclusive range of codes listed under it; the first puts
// 11 codes, 176 to 186, under 168.
constexpr Submenu kSubmenus[] = {{168, 176, 186}, {169, 192, 199}, {170, 208, 214}};

QString FunctionText(std::uint32_t code) { return QString::fromStdString(skin::LookupFunctionText(code)); }

// A row's caption for a macro or recoil pattern entry: its name, or the
// kind's word with its number when it has none (or the list has no entry of
// that number).
QString EntryCaption(const EntryLibrary& library, ProfileKind kind, int number) {
    const QString word = FunctionText(kind == ProfileKind::Macro ? kMacroWord : kRecoilWord);
    // A row with no entry number, -1, shows the bare word.
    if (number == -1) return word;
    const EntryLibrary::Entry* entry = library.EntryNumbered(kind, number);
    // For example, an unnamed macro numbered 3 reads as the macro word followed by 3.
    return entry == nullptr || entry->name.empty() ? QStringLiteral("%1 %2").arg(word).arg(number)
                                                   : dialogs::FromStoreText(entry->name);
}

}  // namespace

std::string ButtonNumberKey(int row) {
    // The number buttons are named through an indirection: "F21".."F27"
    // hold their entries' keys.
    const std::string number = std::to_string(layout::RowNumberRef(row));
    return skin::LayoutValue(layout::kMouse, "F" + number, number);
}

std::string ButtonNumberLabel(int row) { return skin::ReadLayoutItem(layout::kMouse, ButtonNumberKey(row)).label; }

ButtonsPage::ButtonsPage(PageContext& context)
    : context_(context),
      messages_(context, {.menu = [this](std::uint32_t item, controls::LPARAM value) {
                    // Only the low word of the menu's value is passed on; for a submenu parent,
                    // Assign takes its low byte as the chosen code.
                    Assign(item, controls::LowWord(static_cast<std::uintptr_t>(value)));
                }}),
      tracking_(std::make_unique<QTimer>()) {
    QObject::connect(tracking_.get(), &QTimer::timeout, [this] {
        // The pointer is not followed while another window is active, though the timer keeps
        // running.
        if (context_.Owner()->isActiveWindow()) Track(context_.Owner()->mapFromGlobal(QCursor::pos()));
    });
}

ButtonsPage::~ButtonsPage() = default;

void ButtonsPage::Build(bool) {
    fixed_.Forget();
    QWidget* owner = context_.Owner();
    for (int i = 0; i < kButtonRows; ++i) {
        Row& row = rows_[static_cast<std::size_t>(i)];
        // The function and number buttons are named through an indirection:
        // "F1".."F7" and "F21".."F27" hold their entries' keys.
        const std::string function = std::to_string(layout::RowFunctionRef(i));
        const std::string functionKey = skin::LayoutValue(layout::kMouse, "F" + function, function);
        const std::string numberKey = ButtonNumberKey(i);
        PlacePngButton(owner, row.function, layout::kMouse, functionKey);
        const skin::LayoutItem number = PlacePngButton(owner, row.number, layout::kMouse, numberKey);
        const skin::LayoutItem link = PlacePngButton(owner, row.link, layout::kMouse, std::to_string(layout::RowLink(i)));
        row.function->SetTextOffsets(10, 0, controls::kDropDownChevronRoom);
        row.number->SetCaption(QString::fromStdString(number.label));
        row.number->SetFontHeight(16);
        row.number->SetTextOffsets(-13, 1);
        row.link->SetFontHeight(16);
        if (link.text.find("Btn1") != std::string::npos) row.link->SetTextOffsets(1, -5);
        else if (link.text.find("Btn2") != std::string::npos) row.link->SetTextOffsets(13, 1);
        else row.link->SetTextOffsets(-13, 1);
        for (CPngListBtn* b : {row.number, row.link}) messages_.Own(b)->SetTextColours(0xFFFFFF, 0xFFFFFF);
        // A click that closed an open menu does not reopen it at once.
        messages_.Set(row.function, [this, i](std::uint32_t, bool menuWasOpen) {
            if (!menuWasOpen) OpenFunctionMenu(i);
        });
    }
    Refresh();
}

void ButtonsPage::RebuildBackgrounds() {
    for (const Row& row : rows_)
        for (CPngListBtn* b : {row.function, row.number, row.link})
            if (b) b->SetBackground(context_.Background(b->geometry()), QRect(QPoint(0, 0), b->size()));
}

void ButtonsPage::Show(bool visible) {
    for (const Row& row : rows_)
        for (CPngListBtn* b : {row.function, row.number, row.link})
            if (b) b->setVisible(visible);
    // Stopping on hide leaves the latched buttons as Track last set them.
    if (visible) tracking_->start(kTrackingMs);
    else tracking_->stop();
}

bool ButtonsPage::Tracking() const { return tracking_->isActive(); }

QString ButtonsPage::Caption(int row) const {
    // Rows out of range get an empty caption instead of reading past the profile's buttons.
    if (row < 0 || row >= kButtonRows) return {};
    const ButtonRecord& b = context_.CurrentProfile().buttons[static_cast<std::size_t>(row)];
    if (b.function == profiles::kMacroFunction) return EntryCaption(context_.Library(), ProfileKind::Macro, b.profileNumber);
    if (b.function == profiles::kRecoilFunction) return EntryCaption(context_.Library(), ProfileKind::Recoil, b.profileNumber);
    return FunctionText(b.function);
}

void ButtonsPage::Refresh() {
    for (int i = 0; i < kButtonRows; ++i)
        if (CPngListBtn* f = rows_[static_cast<std::size_t>(i)].function) f->SetCaption(Caption(i));
}

void ButtonsPage::OpenFunctionMenu(int row) {
    if (row < 0 || row >= kButtonRows) return;
    CPngListBtn* anchor = rows_[static_cast<std::size_t>(row)].function;
    if (!anchor) return;
    // Remembered for Assign, which runs later when the menu reports a choice.
    selectedRow_ = row;
    CBtnMenu* menu = CBtnMenu::Open(context_.Owner(), messages_.Handle());
    const QString normal = skin::ProgramPath("Skins/Menu/function_drop down menu_normal.jpg");
    const QString over = skin::ProgramPath("Skins/Menu/function_drop down menu_over.jpg");
    const QString down = skin::ProgramPath("Skins/Menu/function_drop down menu_down.jpg");
    menu->SetMenuPictures(normal, over, down, normal, QString(), false);
    menu->SetSubmenuPictures(normal, over, down, normal, QString(), false);
    menu->SetRowHeight(24);
    menu->SetRowText(kMenuTextMargin);
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    menu->SetPosition(at.x(), at.y());
    // Passes the y of the anchor's top edge for the case where the menu opens above the button.
    menu->SetBottomWhenAbove(at.y() - anchor->height());
    int index = 0;
    // index counts the top entries, so a submenu's items go under its parent; 169 is index 9.
    for (std::uint32_t code = kFirstFunction; code <= kLastFunction; ++code, ++index) {
        menu->AddItem(FunctionText(code), static_cast<std::int32_t>(code), 0, true);
        for (const Submenu& sub : kSubmenus) {
            if (sub.parent != code) continue;
            for (std::uint32_t key = sub.first; key <= sub.last; ++key)
                menu->AddSubItem(index, FunctionText(key), static_cast<std::int32_t>(key), 0, true);
        }
    }
    menu->Create();
}

void ButtonsPage::Assign(std::uint32_t item, std::uint32_t value) {
    // This is the row selected when the menu was opened; it stays -1 if no menu has been opened.
    const int r = selectedRow_;
    const auto warn = [this](int w) { context_.Warn(w); };
    // Macro and recoil choices only pass the model's check here; the entry itself is picked
    // through the context's list selection.
    if (item == profiles::kMacroFunction || item == profiles::kRecoilFunction) {
        // The rules are checked before the list is offered.
        if (!Report(context_.Model().MayAssign(r, static_cast<std::uint8_t>(item)), warn)) return;
        context_.SelectEntry(item == profiles::kMacroFunction ? ProfileKind::Macro : ProfileKind::Recoil, r);
    } else {
        const bool submenu = std::any_of(std::begin(kSubmenus), std::end(kSubmenus),
                                         [&](const Submenu& s) { return s.parent == item; });
        // A submenu parent carries the chosen key in value's low byte; for example, item 169 with
        // value 194 assigns 194, while any other item assigns its own code.
        const auto function = static_cast<std::uint8_t>(submenu ? (value & 0xFF) : item);
        // A refused or failed assignment warns through Report and skips the refresh.
        if (!Report(context_.Model().AssignFunction(r, function), warn)) return;
    }
    // Lists and captions are refreshed after every accepted assignment.
    context_.RefreshLists();
    Refresh();
}

void ButtonsPage::Track(const QPoint& point) {
    for (const Row& row : rows_) {
        if (!row.function) continue;
        // The whole row counts, so hovering any of its three buttons latches two of them.
        const bool over = row.function->geometry().contains(point) || row.number->geometry().contains(point) ||
                          row.link->geometry().contains(point);
        // Only a changed state is set, so a steady pointer leaves the buttons untouched on each
        // tick.
        for (CPngListBtn* b : {row.number, row.link})
            if (b->IsLatched() != over) b->SetLatched(over);
    }
}

void ButtonsPage::Paint(QPainter& painter) {
    // Draws the page's fixed mouse picture and the buttons hint text.
    fixed_.Picture(painter, layout::kMousePictures, layout::kMousePicture);
    fixed_.Text(painter, layout::kMouseText, layout::kButtonsHint, 21);
}

}  // namespace mainwindow

/*
 * Edits the current profile's lighting: the effect chosen from a menu, a single colour or
 * per-level cycle colours, brightness and speed sliders, and a colour-cycling toggle. LightingMode
 * reduces the profile to a mode (0 for off or an unknown effect, 1 for effects 0 and 5, 2 for
 * effect 1, 3 for effects 2 to 4), and that mode decides which controls show and what clicks do. A
 * colour comes from clicks on the picture or the swatches, which reach OnLeftButtonDown. It can
 * also come from the red, green and blue fields, taken a delay after the last keystroke into the
 * profile that was current at the first keystroke. Refresh, OnMenu and the brightness slider
 * recompute the mode, then run FollowMode, RefreshToggles and the colour repaint in that order.
 */
#include "mainwindow/pages/lighting_page.h"

#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/btn_menu.h"
#include "controls/clr_edit.h"
#include "controls/slider.h"
#include "mainwindow/placing.h"
#include "platform/clock/clock.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "store/profile_values.h"

namespace mainwindow {

using controls::CBitmapBtn;
using controls::CBitmapBtn2;
using controls::CBtnMenu;
using controls::CClrEdit;
using controls::RGB;

// Indexed like the layout's swatches, so swatch i applies colour i when clicked.
const std::array<std::uint32_t, 24> kSwatchColours = {
    RGB(140, 0, 0),     RGB(200, 0, 0),     RGB(255, 0, 0),     RGB(255, 30, 0),    RGB(255, 135, 0),
    RGB(255, 210, 50),  RGB(255, 255, 0),   RGB(150, 255, 0),   RGB(0, 255, 0),     RGB(20, 130, 20),
    RGB(140, 140, 140), RGB(70, 70, 70),    RGB(60, 45, 145),   RGB(125, 50, 150),  RGB(150, 0, 255),
    RGB(255, 0, 255),   RGB(255, 50, 150),  RGB(255, 200, 255), RGB(10, 0, 150),    RGB(0, 20, 255),
    RGB(30, 140, 255),  RGB(0, 255, 255),   RGB(210, 210, 210), RGB(255, 255, 255)};

namespace {

// Effect texts are numbered from 64, one for each effect, so effect 2 shows text 66.
constexpr std::uint32_t kLightTypeTextFirst = 64;
constexpr int kLightTypes = 7;

std::string Key(int key) { return std::to_string(key); }

// Leading decimal digits, clamped to a colour channel (no digits: 0).
int Channel(const QString& text) {
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        // Capping at 1000 keeps a long run of digits from overflowing before the clamp; "12a"
        // gives 12 and "999" gives 255.
        value = std::min(value * 10 + (c.unicode() - '0'), 1000);
    }
    return std::clamp(value, 0, 255);
}

// Effects 0 and 5 are the ones for which colour input is refused while colorCycling is 1.
bool CyclingEffect(const ProfileRecord& p) { return p.lightingEffect == 0 || p.lightingEffect == 5; }

}  // namespace

int LightingMode(const ProfileRecord& profile, bool lookAtLightingOn) {
    // With lookAtLightingOn false the mode follows the effect even while the lighting is off, as
    // OnMenu needs.
    if (lookAtLightingOn && profile.lightingOn == 0) return 0;
    switch (profile.lightingEffect) {
    case 0:
    case 5:
        return 1;
    case 1:
        return 2;
    case 2:
    case 3:
    case 4:
        return 3;
    // Any effect number outside 0 to 5 maps to mode 0, the same as lighting off.
    default:
        return 0;
    }
}

LightingPage::LightingPage(PageContext& context)
    : context_(context),
      messages_(context, {.slider = [this](int id, int position) { OnSlider(id, position); },
                          .menu = [this](std::uint32_t item, controls::LPARAM) { OnMenu(item); }}) {}

LightingPage::~LightingPage() = default;

QRect LightingPage::Rect(std::string_view section, int key) const { return LayoutRect(section, Key(key)); }

void LightingPage::Build(bool) {
    fixed_.Forget();
    QWidget* owner = context_.Owner();
    const skin::ScreenTiles& pictures = context_.PagePictures(kPageLighting);
    PlaceImageButton(owner, lightType_, layout::kMouse, Key(layout::kLightType), pictures, false);
    // The colour picture and the swatches show what lies under them; they
    // take no clicks themselves, so a press reaches the window.
    // A disabled widget swallows presses rather than passing them to its
    // parent, so they also let mouse events through.
    PlaceImageButton(owner, picker_, layout::kLightSelect, Key(layout::kPicker), pictures, false);
    picker_->setEnabled(false);
    picker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 24; ++i) {
        CBitmapBtn*& swatch = swatches_[static_cast<std::size_t>(i)];
        PlaceImageButton(owner, swatch, layout::kLightSelect, Key(layout::Swatch(i)), pictures, false);
        swatch->setEnabled(false);
        swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Disabled buttons paint their disabled picture: the colours must look
    // as they are.
    for (CBitmapBtn* b : swatches_) b->SetStateImages(skin::ScreenTiles{pictures.main, pictures.main, pictures.main, pictures.main}, b->geometry());
    picker_->SetStateImages(skin::ScreenTiles{pictures.main, pictures.main, pictures.main, pictures.main}, picker_->geometry());

    const int fieldKeys[3] = {layout::kRedEdit, layout::kGreenEdit, layout::kBlueEdit};
    for (int i = 0; i < 3; ++i) {
        CClrEdit*& field = fields_[static_cast<std::size_t>(i)];
        // Build can run again on relayout; the fields are created, styled and connected only the
        // first time, and after that are just placed and given the font.
        const bool made = field == nullptr;
        skin::PlaceControl(owner, field, layout::kLightSelect, Key(fieldKeys[i]), [](QWidget* p) { return new CClrEdit(p); });
        messages_.Own(field);
        if (made) {
            field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), field));
            field->setMaxLength(3);
            field->setAlignment(Qt::AlignCenter);
            field->backgroundColour = 0x2A2A2A;
            field->textColour = 0xFFFFFF;
            // Only what the user types is taken, a second after the last
            // keystroke; text the page writes itself is not.
            QObject::connect(field, &QLineEdit::textEdited, owner, [this] {
                // The profile is fixed at the first keystroke, so switching profiles while typing
                // still writes to the one typed for.
                if (typingProfile_ < 0) typingProfile_ = context_.Live().currentProfile;
                typedAt_ = platform::GetTickCount();
                // Each keystroke restarts the full delay.
                typedColour_->start(kTypedColourDelayMs);
            });
        }
        field->setFont(skin::SkinFont(15));
    }
    // Created once and parented to the window, so it survives a relayout.
    if (!typedColour_) {
        typedColour_ = new QTimer(owner);
        typedColour_->setSingleShot(true);
        QObject::connect(typedColour_, &QTimer::timeout, owner, [this] { TakeTypedColourWhenDue(); });
    }

    const QImage toggleMask = [] {
        QImage m;
        skin::LoadPicture(skin::ProgramPath("skins/Btn_Mask2.bmp"), m);
        return m;
    }();
    const QRect toggleRect = Rect(layout::kLightSelect, layout::kCycleToggle);
    for (CBitmapBtn2** toggle : {&cycleOff_, &cycleOn_}) {
        if (!*toggle) {
            *toggle = new CBitmapBtn2(owner);
            // The two toggles share one rect and the layout key, told apart by .on and .off.
            skin::NameControl(*toggle, layout::kLightSelect, Key(layout::kCycleToggle) + (toggle == &cycleOn_ ? ".on" : ".off"));
        }
        (*toggle)->setGeometry(toggleRect);
        (*toggle)->SetMaskPicture(toggleMask);
    }
    cycleOff_->SetStateImages(pictures, toggleRect);
    // The switched-on look is the pressed picture.
    cycleOn_->SetStateImages(skin::ScreenTiles{pictures.down, pictures.down, pictures.down, pictures.disabled}, toggleRect);

    PlaceImageButton(owner, reset_, layout::kMain, Key(layout::kReset), pictures, true);
    PlaceImageButton(owner, background_, layout::kMain, Key(layout::kBackground), pictures, true);
    brightness_.Build(context_, messages_);
    speed_.Build(context_, messages_);

    messages_.Set(lightType_, [this](std::uint32_t, bool menuWasOpen) {
        if (!menuWasOpen) OpenLightTypeMenu();
    });
    // The two toggles stand in the same place and only one is visible: pressing the off one sets
    // colorCycling to 1, which shows the on one, and the reverse.
    messages_.Set(cycleOff_, [this](std::uint32_t, bool) {
        DropTypedColour();
        context_.CurrentProfile().colorCycling = 1;
        RefreshToggles();
        ShowColourFields(false);
    });
    messages_.Set(cycleOn_, [this](std::uint32_t, bool) {
        context_.CurrentProfile().colorCycling = 0;
        RefreshToggles();
        ShowColourFields(true);
        ShowColourInFields();
    });
    messages_.Set(reset_, [this](std::uint32_t, bool) { context_.ResetProfile(); });
    messages_.Set(background_, [this](std::uint32_t, bool) { context_.ChooseBackground(); });
    // An out-of-range effect is clamped for the caption only; effect 9 shows the text for 6, which
    // is 70.
    if (lightType_)
        lightType_->SetCaption(QString::fromStdString(skin::LookupFunctionText(
            kLightTypeTextFirst + static_cast<std::uint32_t>(std::clamp(context_.CurrentProfile().lightingEffect, 0, kLightTypes - 1)))));
}

void LightingPage::RebuildBackgrounds() {
    const skin::ScreenTiles& pictures = context_.PagePictures(kPageLighting);
    brightness_.RebuildBackground(context_, pictures);
    speed_.RebuildBackground(context_, pictures);
}

std::uint32_t LightingPage::PreviewColour() const {
    const ProfileRecord& p = context_.CurrentProfile();
    // In mode 2 the preview is the selected level's cycle colour, otherwise the first lighting
    // colour; only the low 24 bits are kept.
    const auto colour = mode_ == 2 ? p.cycleColors[static_cast<std::size_t>(std::clamp(selectedCycle_, 0, kLevels - 1))]
                                   : p.lightingColors[0];
    return static_cast<std::uint32_t>(colour) & 0xFFFFFF;
}

bool LightingPage::ColourInputAllowed() const {
    const ProfileRecord& p = context_.CurrentProfile();
    // Mode 3 never takes a colour, and effects 0 and 5 refuse one while colorCycling is 1.
    return mode_ != 3 && !(p.colorCycling == 1 && CyclingEffect(p));
}

void LightingPage::ShowColourFields(bool visible) {
    // fieldsShown_ holds the wish even while the page is hidden, so Show can put the fields back.
    const bool changed = visible != fieldsShown_;
    fieldsShown_ = visible;
    for (CClrEdit* f : fields_)
        if (f) f->setVisible(shown_ && visible);
    // Their caption and backgrounds go with them.
    if (changed) context_.Repaint(ColourFieldsArea());
}

QRect LightingPage::ColourFieldsArea() const {
    QRect area = Rect(layout::kMouseText, layout::kRgbText);
    for (int key : {layout::kRedEdit, layout::kGreenEdit, layout::kBlueEdit}) area |= Rect(layout::kLightSelect, key);
    return area;
}

// The colour fields follow the effect; with the lighting off they stay as
// they are.
void LightingPage::FollowMode() {
    const ProfileRecord& p = context_.CurrentProfile();
    switch (mode_) {
    case 1:
        ShowColourFields(p.colorCycling != 1);
        break;
    case 2:
    case 3:
        ShowColourFields(false);
        break;
    default:
        // Mode 0 with the lighting on comes from an effect outside 0 to 5, such as 6; the fields
        // show for it.
        if (p.lightingOn != 0) ShowColourFields(true);
        else ShowColourFields(fieldsShown_);
        break;
    }
}

void LightingPage::RefreshToggles() {
    const ProfileRecord& p = context_.CurrentProfile();
    // Toggles appear only in mode 1 on a shown page, and then only the one matching colorCycling.
    const bool shown = shown_ && mode_ == 1;
    if (cycleOff_) cycleOff_->setVisible(shown && p.colorCycling == 0);
    if (cycleOn_) cycleOn_->setVisible(shown && p.colorCycling == 1);
    const bool on = p.lightingOn == 1;
    // The effect button and the speed control are enabled only while lightingOn is 1.
    if (lightType_) lightType_->setEnabled(on);
    speed_.SetEnabled(on);
    // Their caption is repainted only when their visibility changes.
    if (shown != togglesShown_) {
        togglesShown_ = shown;
        context_.Repaint(Rect(layout::kMouseText, layout::kCycleText));
    }
}

void LightingPage::Show(bool visible) {
    shown_ = visible;
    for (QWidget* w : std::initializer_list<QWidget*>{lightType_, picker_, reset_, background_})
        if (w) w->setVisible(visible);
    for (CBitmapBtn* s : swatches_)
        if (s) s->setVisible(visible);
    brightness_.SetVisible(visible);
    speed_.SetVisible(visible);
    // Reapplies the remembered field wish against the new shown_ value.
    ShowColourFields(fieldsShown_);
    RefreshToggles();
}

void LightingPage::Refresh() {
    // A colour still being typed belongs to the profile it was typed for.
    if (TypedColourPending()) TakeTypedColour();
    ProfileRecord& p = context_.CurrentProfile();
    if (lightType_)
        lightType_->SetCaption(QString::fromStdString(
            skin::LookupFunctionText(kLightTypeTextFirst + static_cast<std::uint32_t>(std::clamp(p.lightingEffect, 0, kLightTypes - 1)))));
    brightness_.ShowValue(p);
    speed_.ShowValue(p);
    // The framed cycle box and the one a swatch changes are the same.
    selectedCycle_ = std::clamp(p.brightnessColorId, 0, kLevels - 1);
    // Unlike OnMenu, a profile with the lighting off gives mode 0 here.
    mode_ = LightingMode(p, true);
    FollowMode();
    RefreshToggles();
    // The fields are written after the mode is known, since PreviewColour reads mode_.
    ShowColourInFields();
    RepaintColours();
}

void LightingPage::OnSlider(int id, int position) {
    ProfileRecord& p = context_.CurrentProfile();
    if (brightness_.Is(id)) {
        // The slider position is clamped to the brightness rule before it is stored.
        const int value = std::clamp(position, kBrightnessRule.minimum, kBrightnessRule.maximum);
        store::SetBrightness(p, value);
        // The mode is worked out again from the profile as SetBrightness left it.
        mode_ = LightingMode(p, true);
        FollowMode();
        RefreshToggles();
        brightness_.Store(p, value);
        RepaintColours();
        return;
    }
    if (speed_.Is(id)) speed_.Store(p, position);
}

void LightingPage::OpenLightTypeMenu() {
    if (!lightType_) return;
    CBtnMenu* menu = controls::OpenNamedMenu(context_.Owner(), messages_.Handle(), "Light", 33,
                                             lightType_->mapToGlobal(QPoint(0, lightType_->height())),
                                             lightType_->height());
    menu->SetRowText(kMenuTextMargin);
    for (int type = 0; type < kLightTypes; ++type) {
        const auto item = kLightTypeTextFirst + static_cast<std::uint32_t>(type);
        menu->AddItem(QString::fromStdString(skin::LookupFunctionText(item)), static_cast<std::int32_t>(item), 0, true);
    }
    menu->Create();
}

void LightingPage::OnMenu(std::uint32_t item) {
    // The menu offers 64..70; other numbers name no effect.
    if (item < kLightTypeTextFirst || item >= kLightTypeTextFirst + kLightTypes) return;
    const int type = static_cast<int>(item - kLightTypeTextFirst);
    ProfileRecord& p = context_.CurrentProfile();
    p.lightingEffect = type;
    if (lightType_) lightType_->SetCaption(QString::fromStdString(skin::LookupFunctionText(item)));
    // Picking an effect ignores lightingOn, so item 65, which is effect 1, gives mode 2 and paints
    // the cycle boxes even with the lighting off.
    mode_ = LightingMode(p, false);
    FollowMode();
    RefreshToggles();
    ShowColourInFields();
    RepaintColours();
}

void LightingPage::SetAllColours(std::uint32_t colour) {
    store::SetLightingColour(context_.CurrentProfile(), colour);
}

void LightingPage::OnLeftButtonDown(const QPoint& point, bool) {
    ProfileRecord& p = context_.CurrentProfile();
    if (Rect(layout::kLightSelect, layout::kPicker).contains(point)) {
        // The picture sets all colours from the pixel under the pointer; in mode 2 colours go only
        // to a level, so the picture does nothing there.
        if (mode_ != 2 && ColourInputAllowed()) {
            DropTypedColour();
            SetAllColours(context_.PixelAt(point));
            ShowColourInFields();
            RepaintColours();
        }
        return;
    }
    // In mode 2 a click on a cycle box selects that level and stores it in the profile.
    if (mode_ == 2 && Rect(layout::kLightSelect, layout::kCycleArea).contains(point)) {
        for (int i = 0; i < kLevels; ++i) {
            if (Rect(layout::kLightSelect, layout::CycleBox(i)).contains(point)) {
                DropTypedColour();
                selectedCycle_ = i;
                p.brightnessColorId = i;
                ShowColourInFields();
                RepaintColours();
                return;
            }
        }
    }
    // In mode 2 a swatch colours only the selected level, otherwise all colours; a swatch click is
    // still consumed when input is refused.
    for (int i = 0; i < 24; ++i) {
        if (!Rect(layout::kLightSelect, layout::Swatch(i)).contains(point)) continue;
        if (ColourInputAllowed()) {
            DropTypedColour();
            const std::uint32_t colour = kSwatchColours[static_cast<std::size_t>(i)];
            if (mode_ == 2) p.cycleColors[static_cast<std::size_t>(selectedCycle_)] = static_cast<std::int32_t>(colour);
            else SetAllColours(colour);
            ShowColourInFields();
            RepaintColours();
        }
        return;
    }
}

void LightingPage::TakeTypedColourWhenDue() {
    if (!TypedColourPending()) return;
    // Unsigned subtraction keeps the elapsed time right across a tick-count wraparound.
    const std::uint32_t waited = platform::GetTickCount() - typedAt_;
    if (waited >= static_cast<std::uint32_t>(kTypedColourDelayMs)) {
        TakeTypedColour();
        return;
    }
    // If the timer fires early, it waits out the rest: with a 1000 ms delay and 700 ms gone, it
    // restarts for 300 ms.
    if (typedColour_) typedColour_->start(kTypedColourDelayMs - static_cast<int>(waited));
}

void LightingPage::TakeTypedColour() {
    if (typedColour_) typedColour_->stop();
    const int profile = typingProfile_;
    // Cleared before the fields are read, so the pending check is false and ShowColourInFields
    // below can rewrite them.
    typingProfile_ = -1;
    // An unset profile (-1) or one outside the slots writes nothing.
    if (profile < 0 || profile >= kProfileSlots) return;
    // The fields are read as they stand; an emptied field counts as 0.
    const std::uint32_t colour = RGB(Channel(fields_[0]->text()), Channel(fields_[1]->text()), Channel(fields_[2]->text()));
    store::SetLightingColour(context_.Live().profiles[static_cast<std::size_t>(profile)], colour);
    // Another profile is written without a repaint; the page shows only the current one.
    if (profile == context_.Live().currentProfile) {
        ShowColourInFields();
        RepaintColours();
    }
}

// A colour chosen after typing is the later wish: the typed one is never taken.
void LightingPage::DropTypedColour() {
    if (typedColour_) typedColour_->stop();
    typingProfile_ = -1;
}

void LightingPage::Commit() {
    // Takes a pending typed colour at once instead of waiting for the timer.
    if (TypedColourPending()) TakeTypedColour();
}

void LightingPage::ShowColourInFields() {
    // Never under the user's fingers: what they type is taken first.
    if (TypedColourPending() || !fields_[0]) return;
    const std::uint32_t colour = PreviewColour();
    // The low byte is red, then green, then blue, matching the order of the fields.
    const int channels[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                             static_cast<int>((colour >> 16) & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        CClrEdit* f = fields_[static_cast<std::size_t>(i)];
        f->setText(QString::number(channels[i]));
        // Leaves the cursor at the end of the new text without selecting it.
        f->end(false);
    }
}

void LightingPage::RepaintColours() {
    // Both areas grow by 2 pixels so that the preview's outline and the level frame repaint with
    // them.
    context_.Repaint(Rect(layout::kMouse, layout::kLightPreview).adjusted(-2, -2, 2, 2));
    // The frame around a cycle box lies one pixel outside the box.
    context_.Repaint(Rect(layout::kLightSelect, layout::kCycleArea).adjusted(-2, -2, 2, 2));
}

void LightingPage::Paint(QPainter& p) {
    fixed_.Picture(p, layout::kMousePictures, layout::kLightPicture);
    for (int key : {layout::kBrightnessText, layout::kSpeedText}) fixed_.Text(p, layout::kMouseText, key, 18);
    if (togglesShown_) fixed_.Text(p, layout::kMouseText, layout::kCycleText, 18);
    fixed_.Text(p, layout::kMouseText, layout::kEffectText, 21);
    fixed_.Text(p, layout::kMouseText, layout::kColourText, 21);
    // Effects without a typed colour show neither the fields nor their
    // caption: empty boxes would look like a fault.
    if (fieldsShown_) {
        fixed_.Text(p, layout::kMouseText, layout::kRgbText, 18);
        for (int key : {layout::kRedEdit, layout::kGreenEdit, layout::kBlueEdit})
            p.fillRect(Rect(layout::kLightSelect, key), QColor(0x2A, 0x2A, 0x2A));
    }

    const ProfileRecord& profile = context_.CurrentProfile();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the one-pixel antialiased outline falls on whole pixels.
    const QRectF preview = QRectF(Rect(layout::kMouse, layout::kLightPreview)).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(controls::ToQColor(PreviewColour()));
    p.drawRoundedRect(preview, 4, 4);
    if (mode_ == 2) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < kLevels; ++i) {
            p.setBrush(controls::ToQColor(static_cast<controls::COLORREF>(profile.cycleColors[static_cast<std::size_t>(i)])));
            p.drawRoundedRect(QRectF(Rect(layout::kLightSelect, layout::CycleBox(i))), 2, 2);
        }
        // The frame marks the level in brightnessColorId, clamped like selectedCycle_, one pixel
        // outside its box.
        const int framed = std::clamp(profile.brightnessColorId, 0, kLevels - 1);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(Rect(layout::kLightSelect, layout::CycleBox(framed)).adjusted(-1, -1, 1, 1)).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    p.restore();
}

}  // namespace mainwindow

/*
 * The performance page: pointer, wheel and double-click speed sliders, the level and report rate
 * sliders, and two on/off switches, each drawn as a pair of buttons of which one is shown. It also
 * shows each level's resolution value and colour box. Build makes and wires the controls; Refresh
 * loads the current profile into them and into the highlighted level and rate labels. Every edit
 * is written straight into the context's current profile, and Paint draws labels, values and boxes
 * from that profile. Repair pulls an out-of-range level or rate back before anything uses it.
 */
#include "mainwindow/pages/performance_page.h"

#include <algorithm>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/slider.h"
#include "dialogs/color_dlg.h"
#include "mainwindow/placing.h"
#include "skin/skin.h"
#include "store/profile_values.h"

namespace mainwindow {

using controls::CBitmapBtn;
using controls::CBtnMenu;
using controls::CPngListBtn;

namespace {

// Colour of the level and rate labels that are not the highlighted one.
constexpr QColor kOtherLabel(0x36, 0x36, 0x36);
constexpr int kValueFont = 18;
// The line under the level values, above the level slider.
constexpr QRect kLevelSeparator(541, 253, 430, 3);

std::string Key(int key) { return std::to_string(key); }

}  // namespace

std::optional<int> LevelResolution(int value) { return store::LevelResolution(value); }

QString LevelText(int value) {
    const std::optional<int> dpi = LevelResolution(value);
    // A value with no resolution is shown as "X".
    return dpi ? QString::number(*dpi) : QStringLiteral("X");
}

int ReportRate(int rate) { return store::ReportRate(rate); }

PerformancePage::PerformancePage(PageContext& context)
    : context_(context),
      messages_(context, {.slider = [this](int id, int position) { OnSlider(id, position); },
                          .menu = [this](std::uint32_t item, controls::LPARAM) { OnMenu(item); }}) {}

QRect PerformancePage::ColourBox(int level) const { return LayoutRect(layout::kSensitivity, Key(layout::LevelColour(level))); }

QRect PerformancePage::LevelLabel(int level) const { return LayoutRect(layout::kSensitivity, Key(layout::LevelButton(level))); }

QRect PerformancePage::ColourBoxesArea() const {
    const QRect first = ColourBox(0);
    const QRect last = ColourBox(kLevels - 1);
    // Runs from the first box's top-left to the last box's right edge, at the first box's height.
    // The area is grown 4 px each side so the hover outline, drawn 1 px outside a box, is
    // repainted with it.
    return QRect(QPoint(first.left(), first.top()), QPoint(last.right(), first.bottom())).adjusted(-4, -4, 4, 4);
}

void PerformancePage::Build(bool) {
    // Cached pictures are dropped so a rebuild after a layout or language change loads them
    // afresh.
    fixed_.Forget();
    QWidget* owner = context_.Owner();
    const skin::ScreenTiles& pictures = context_.PagePictures(kPagePerformance);
    // The level and rate buttons are never shown: their rectangles are the
    // labels, and a level button anchors the value menu.
    for (int i = 0; i < kLevels; ++i) {
        CBitmapBtn*& b = levelButtons_[static_cast<std::size_t>(i)];
        PlaceImageButton(owner, b, layout::kSensitivity, Key(layout::LevelButton(i)), pictures, false);
        b->hide();
    }
    for (int i = 0; i < 4; ++i) {
        CBitmapBtn*& b = rateButtons_[static_cast<std::size_t>(i)];
        PlaceImageButton(owner, b, layout::kSensitivity, Key(layout::RateLabel(i)), pictures, false);
        b->hide();
    }
    PlacePngButton(owner, enhanceOff_, layout::kSensitivity, Key(layout::kEnhanceOff));
    PlacePngButton(owner, enhanceOn_, layout::kSensitivity, Key(layout::kEnhanceOn));
    PlacePngButton(owner, pageScrollOff_, layout::kSensitivity, Key(layout::kPageScrollOff));
    PlacePngButton(owner, pageScrollOn_, layout::kSensitivity, layout::kPageScrollOnKey);
    for (PageSlider* s : {&pointerSpeed_, &wheelSpeed_, &doubleClick_, &level_, &reportRate_}) s->Build(context_, messages_);

    for (int i = 0; i < kLevels; ++i) {
        messages_.Set(levelButtons_[static_cast<std::size_t>(i)], [this, i](std::uint32_t, bool menuWasOpen) {
            // When a menu was open, the click only closes it instead of reopening the value menu.
            if (!menuWasOpen) OpenValueMenu(i);
        });
    }
    // Each switch shows the member of its pair that matches the value.
    const auto toggle = [this](std::int32_t ProfileRecord::*field, std::int32_t value) {
        // The shown Off button stores 1, so ShowToggles then hides it and shows On; the On button
        // stores 0 for the reverse.
        return [this, field, value](std::uint32_t, bool) {
            context_.CurrentProfile().*field = value;
            ShowToggles();
        };
    };
    messages_.Set(enhanceOff_, toggle(&ProfileRecord::pointerPrecision, 1));
    messages_.Set(enhanceOn_, toggle(&ProfileRecord::pointerPrecision, 0));
    messages_.Set(pageScrollOff_, toggle(&ProfileRecord::pageScrolling, 1));
    messages_.Set(pageScrollOn_, toggle(&ProfileRecord::pageScrolling, 0));
    // Rate buttons only report to this page; they have no click handler.
    for (CBitmapBtn* b : rateButtons_) messages_.Own(b);
}

void PerformancePage::RebuildBackgrounds() {
    const skin::ScreenTiles& pictures = context_.PagePictures(kPagePerformance);
    for (PageSlider* s : {&pointerSpeed_, &wheelSpeed_, &doubleClick_, &level_, &reportRate_})
        s->RebuildBackground(context_, pictures);
    for (CPngListBtn* b : {enhanceOff_, enhanceOn_, pageScrollOff_, pageScrollOn_})
        if (b) b->SetBackground(context_.Background(b->geometry()), QRect(QPoint(0, 0), b->size()));
}

void PerformancePage::Repair() {
    ProfileRecord& profile = context_.CurrentProfile();
    // For example, a polling rate of 7 becomes 2 and an out-of-range level becomes 3.
    if (profile.pollingRate < 0 || profile.pollingRate > 3) profile.pollingRate = 2;
    if (profile.currentLevel < 0 || profile.currentLevel >= kLevels) profile.currentLevel = 3;
    levelShown_ = std::clamp(levelShown_, 0, kLevels - 1);
    rateShown_ = std::clamp(rateShown_, 0, 3);
    // Re-hidden on every show and refresh so the level and rate buttons remain invisible anchors.
    for (CBitmapBtn* b : levelButtons_)
        if (b) b->hide();
    for (CBitmapBtn* b : rateButtons_)
        if (b) b->hide();
}

void PerformancePage::ShowToggles() {
    const ProfileRecord& profile = context_.CurrentProfile();
    const auto show = [&](CPngListBtn* b, bool visible) {
        // A switch is visible only while the page is, whatever the profile says.
        if (b) b->setVisible(shown_ && visible);
    };
    show(enhanceOff_, profile.pointerPrecision == 0);
    show(enhanceOn_, profile.pointerPrecision != 0);
    show(pageScrollOff_, profile.pageScrolling == 0);
    show(pageScrollOn_, profile.pageScrolling != 0);
    // The wheel turns whole pages then; its speed stays stored.
    wheelSpeed_.SetEnabled(profile.pageScrolling == 0);
}

void PerformancePage::Show(bool visible) {
    shown_ = visible;
    for (PageSlider* s : {&pointerSpeed_, &wheelSpeed_, &doubleClick_, &level_, &reportRate_}) s->SetVisible(visible);
    ShowToggles();
    // The hover is cleared so no stale outline is drawn when the page comes back.
    if (!visible) hovered_ = -1;
    Repair();
}

void PerformancePage::Refresh() {
    Repair();
    const ProfileRecord& profile = context_.CurrentProfile();
    for (PageSlider* s : {&pointerSpeed_, &wheelSpeed_, &doubleClick_, &level_, &reportRate_}) s->ShowValue(profile);
    // Read after Repair, so the highlighted level and rate are in range.
    levelShown_ = profile.currentLevel;
    rateShown_ = profile.pollingRate;
    ShowToggles();
    context_.Repaint(LayoutRect(layout::kSensitivity, Key(layout::kLevelArea)));
    context_.Repaint(LayoutRect(layout::kSensitivity, Key(layout::kRateArea)));
}

void PerformancePage::OnSlider(int id, int position) {
    ProfileRecord& profile = context_.CurrentProfile();
    if (level_.Is(id)) {
        // Store clamps to 0..6 and the highlight follows. If that value is at or past kLevels,
        // Repair then resets the profile's level to 3.
        levelShown_ = level_.Store(profile, position);
        context_.Repaint(LayoutRect(layout::kSensitivity, Key(layout::kLevelArea)));
        Repair();
        return;
    }
    if (reportRate_.Is(id)) {
        rateShown_ = reportRate_.Store(profile, position);
        context_.Repaint(LayoutRect(layout::kSensitivity, Key(layout::kRateArea)));
        Repair();
        return;
    }
    // These three only store; their bars already show the new position.
    for (PageSlider* s : {&pointerSpeed_, &wheelSpeed_, &doubleClick_})
        if (s->Is(id)) s->Store(profile, position);
}

void PerformancePage::OnLevelReport(int profile, int level) {
    // The slider follows the mouse's button whichever profile it names; the
    // highlighted label follows it for the profile shown.
    level_.SetPosition(level);
    // A report for another profile moves only the slider.
    if (profile == context_.Live().currentProfile) levelShown_ = std::clamp(level, 0, kLevels - 1);
    context_.Repaint(LayoutRect(layout::kSensitivity, Key(layout::kLevelArea)));
}

void PerformancePage::OpenValueMenu(int level) {
    // An out-of-range level falls back to the nearest button.
    CBitmapBtn* anchor = levelButtons_[static_cast<std::size_t>(std::clamp(level, 0, kLevels - 1))];
    if (!anchor) return;
    // The anchor is hidden; its place in the window still says where.
    CBtnMenu* menu = controls::OpenNamedMenu(context_.Owner(), messages_.Handle(), "DPI", 24,
                                   context_.Owner()->mapToGlobal(anchor->geometry().bottomLeft() + QPoint(0, 1)),
                                   anchor->height());
    menu->SetRowText(kMenuTextMargin);
    // Each item's number is its value, so OnMenu can store the chosen item number directly.
    for (int value = kLevelValueFirst; value <= kLevelValueLast; ++value)
        menu->AddItem(LevelText(value), value, 0, true);
    menu->Create();
    // The level's value is shown chosen.
    const int current = context_.CurrentProfile().levelValues[static_cast<std::size_t>(std::clamp(level, 0, kLevels - 1))];
    // Row index is the value minus the first value; a value outside the list highlights nothing.
    if (current >= kLevelValueFirst && current <= kLevelValueLast) menu->Highlight(current - kLevelValueFirst, true);
}

void PerformancePage::OnMenu(std::uint32_t item) {
    // Item numbers above the last value are ignored.
    if (item > static_cast<std::uint32_t>(kLevelValueLast)) return;
    ProfileRecord& profile = context_.CurrentProfile();
    // The menu always edits the level in use, whichever label anchored it.
    const int level = std::clamp(profile.currentLevel, 0, kLevels - 1);
    profile.levelValues[static_cast<std::size_t>(level)] = static_cast<std::int32_t>(item);
    // The value row, the label and the box area are all repainted, since each of them draws this
    // level's value.
    context_.Repaint(LayoutRect(layout::kSensitivity, Key(layout::LevelValue(level))));
    context_.Repaint(LevelLabel(level));
    context_.Repaint(ColourBoxesArea());
}

void PerformancePage::OnLeftButtonDown(const QPoint& point, bool menuWasOpen) {
    ProfileRecord& profile = context_.CurrentProfile();
    for (int i = 0; i < kLevels; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const int value = profile.levelValues[s];
        // A level whose value is 0 has no clickable box; its box is tested before its label.
        if (value != 0 && ColourBox(i).contains(point)) {
            ChooseColour(i);
            return;
        }
        // Only the current level's label opens the menu, matching OnMenu, which edits the current
        // level.
        if (LevelLabel(i).contains(point) && i == profile.currentLevel) {
            if (!menuWasOpen) OpenValueMenu(i);
            return;
        }
    }
}

void PerformancePage::ChooseColour(int level) {
    const auto s = static_cast<std::size_t>(level);
    const ProfileRecord& profile = context_.CurrentProfile();
    dialogs::CColorDlg dialog(context_.Owner());
    dialog.mode = dialogs::CColorDlg::kSensitivityMode;
    dialog.captionText = QStringLiteral("%1 DPI: ").arg(LevelText(profile.levelValues[s]));
    // Only the low 24 bits are passed in and stored back; the top byte is dropped.
    dialog.pickedColour = static_cast<std::uint32_t>(profile.levelColors[s]) & 0xFFFFFF;
    if (context_.RunDialog(dialog) != dialogs::CColorDlg::kConfirmed) return;
    // The profile may have changed while the dialog ran (a reload from the
    // service): store into the one shown now.
    context_.CurrentProfile().levelColors[s] = static_cast<std::int32_t>(dialog.pickedColour & 0xFFFFFF);
    // Grown 2 px so the hover outline around the box is redrawn too.
    context_.Repaint(ColourBox(level).adjusted(-2, -2, 2, 2));
}

void PerformancePage::OnMouseMove(const QPoint& point) {
    const QRect area = ColourBoxesArea();
    int hovered = -1;
    // Boxes are searched only inside their shared area, and a box whose value is 0 never counts as
    // hovered.
    if (area.contains(point)) {
        const ProfileRecord& profile = context_.CurrentProfile();
        for (int i = 0; i < kLevels; ++i) {
            if (profile.levelValues[static_cast<std::size_t>(i)] != 0 && ColourBox(i).contains(point)) {
                hovered = i;
                break;
            }
        }
    }
    // The area is repainted only when the hovered box changes.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    context_.Repaint(area);
}

void PerformancePage::Paint(QPainter& p) {
    using namespace layout;
    for (int key : {kLevelsHeading, kPerformanceHint, kPointerSpeedText, kWheelSpeedText, kDoubleClickText, kRateText,
                    kEnhanceText, kPageScrollText})
        fixed_.Text(p, kSensitivityText, key, kValueFont);
    p.fillRect(kLevelSeparator, QColor(0x4D, 0x4D, 0x4D));

    const ProfileRecord& profile = context_.CurrentProfile();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kLevels; ++i) {
        const QRect box = ColourBox(i);
        // Every box is filled, including those whose value is 0; only the outline and clicks skip
        // them.
        p.fillRect(box, controls::ToQColor(static_cast<controls::COLORREF>(profile.levelColors[static_cast<std::size_t>(i)])));
    }
    if (hovered_ >= 0 && hovered_ < kLevels && profile.levelValues[static_cast<std::size_t>(hovered_)] != 0) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        // The outline sits 1 px outside the box, inset half a pixel so the 1 px antialiased pen
        // falls on whole pixels.
        p.drawRoundedRect(QRectF(ColourBox(hovered_).adjusted(-1, -1, 1, 1)).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    p.restore();

    p.setFont(skin::SkinFont(kValueFont));
    for (int i = 0; i < kLevels; ++i) {
        // Each value is drawn twice: in white in the value row, and in its label, which is white
        // only for the highlighted level.
        const QString text = LevelText(profile.levelValues[static_cast<std::size_t>(i)]);
        p.setPen(Qt::white);
        p.drawText(LayoutRect(layout::kSensitivity, Key(layout::LevelValue(i))), Qt::AlignCenter, text);
        p.setPen(i == levelShown_ ? QColor(Qt::white) : kOtherLabel);
        p.drawText(LevelLabel(i), Qt::AlignCenter, text);
    }
    for (int rate = 0; rate < 4; ++rate) {
        p.setPen(rate == rateShown_ ? QColor(Qt::white) : kOtherLabel);
        // Each of the four rates is labelled with ReportRate's number followed by "Hz".
        p.drawText(LayoutRect(layout::kSensitivity, Key(layout::RateLabel(rate))), Qt::AlignCenter,
                   QStringLiteral("%1Hz").arg(ReportRate(rate)));
    }
}

}  // namespace mainwindow

#pragma once
// The lighting page (100004): the current profile's lighting. Brightness
// (0 switches the lighting off), speed, the effect (light type), one colour
// for the whole mouse picked from the colour picture, from 24 swatches or
// typed as red, green and blue, colour cycling of the effects that have it,
// and the seven cycle colours of the cycle effect. The page also carries
// the window's reset and background picture buttons.
#include <QObject>

#include <array>

#include "mainwindow/pages/page_support.h"
#include "mainwindow/placing.h"

class QTimer;

namespace controls {
class CBitmapBtn;
class CBitmapBtn2;
class CClrEdit;
}  // namespace controls

namespace mainwindow {

// The 24 swatch colours (red in the low byte), left to right.
extern const std::array<std::uint32_t, 24> kSwatchColours;

// What the page offers for an effect: 0 lighting off or effect 6 (one colour
// typed or picked), 1 effects 0 and 5 (one colour unless cycling), 2 effect
// 1 (seven cycle colours), 3 effects 2 to 4 (no colour input).
int LightingMode(const ProfileRecord& profile, bool lookAtLightingOn);

class LightingPage final : public CMainPage {
public:
    // A colour typed into the red, green or blue field is taken this long
    // after the last keystroke, counted on the program's clock
    // (platform::GetTickCount).
    static constexpr int kTypedColourDelayMs = 1000;

    explicit LightingPage(PageContext& context);
    ~LightingPage() override;
    int PageNumber() const override { return kPageLighting; }
    void Build(bool relayout) override;
    void Show(bool visible) override;
    void Refresh() override;
    void RebuildBackgrounds() override;
    void Paint(QPainter& painter) override;
    void OnLeftButtonDown(const QPoint& point, bool menuWasOpen) override;
    void Commit() override;

    int Mode() const { return mode_; }
    int SelectedCycleColour() const { return selectedCycle_; }
    // The colour the preview shows.
    std::uint32_t PreviewColour() const;
    // Stores the three fields' colour now, when the user typed into them.
    void TakeTypedColour();
    bool TypedColourPending() const { return typingProfile_ >= 0; }
    // Takes the typed colour when its time on the clock has come. A timer
    // calls it once the delay has passed in real time (again, for the rest,
    // when the clock says it is early); tests that move a clock of their
    // own call it in the timer's place.
    void TakeTypedColourWhenDue();
    void OpenLightTypeMenu();

private:
    // A light type chosen from the menu; a slider moved.
    void OnMenu(std::uint32_t item);
    void OnSlider(int id, int position);
    bool ColourInputAllowed() const;
    void DropTypedColour();
    void SetAllColours(std::uint32_t colour);
    void ShowColourFields(bool visible);
    void FollowMode();
    void RefreshToggles();
    void ShowColourInFields();
    void RepaintColours();
    QRect Rect(std::string_view section, int key) const;
    // The red, green and blue fields with their caption.
    QRect ColourFieldsArea() const;

    PageContext& context_;
    FixedDrawings fixed_;
    bool shown_ = false;
    int mode_ = 0;
    int selectedCycle_ = 0;
    bool togglesShown_ = false;
    bool fieldsShown_ = true;
    // The profile the user is typing a colour for.
    int typingProfile_ = -1;
    std::uint32_t typedAt_ = 0;  // the clock at the last keystroke
    controls::CBitmapBtn* lightType_ = nullptr;
    controls::CBitmapBtn* picker_ = nullptr;
    std::array<controls::CBitmapBtn*, 24> swatches_{};
    std::array<controls::CClrEdit*, 3> fields_{};
    controls::CBitmapBtn2* cycleOff_ = nullptr;  // shown while cycling is off; a press turns it on
    controls::CBitmapBtn2* cycleOn_ = nullptr;
    controls::CBitmapBtn* reset_ = nullptr;
    controls::CBitmapBtn* background_ = nullptr;
    PageSlider brightness_{kBrightnessRule};
    PageSlider speed_{kLightSpeedRule};
    QTimer* typedColour_ = nullptr;
    ControlMessages messages_;
};

}  // namespace mainwindow

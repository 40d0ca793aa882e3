// The lighting page in the real window on the offscreen platform: the
// modes, what each lets the user change, the colour picture, the swatches,
// the cycle colours and the typed colour.
#include <QImage>
#include <QTest>
#include <QWindow>

#include "controls/bitmap_btn2.h"
#include "controls/clr_edit.h"
#include "mainwindow/pages/lighting_page.h"
#include "mainwindow/pages/page_support.h"
#include "skin/skin.h"
#include "platform/clock/clock.h"
#include "window_fixture.h"

namespace {

using mainwindow::LayoutRect;
using mainwindow::LightingPage;
namespace layout = mainwindow::layout;

// Builds an array with `colour` at every level, the shape that lightingColors and the expectations
// below take. Colours use the layout controls::RGB produces, which these tests show as red in the
// low byte, green in the next byte and blue from bit 16. AllOf(0x0000FF) is pure red on every
// level.
std::array<std::int32_t, kLevels> AllOf(std::uint32_t colour) {
    std::array<std::int32_t, kLevels> a{};
    a.fill(static_cast<std::int32_t>(colour));
    return a;
}

// Fixture whose tests open the real window on the lighting page and work it through presses, keys
// and messages. Each test then reads the outcome from the current profile, from the page or from
// the settings file.
class LightingPageTest : public mwtest::WindowTest {
public:
    // The window on the lighting page, shown, with `setup` applied to the
    // current profile first.
    void OpenPage(const std::function<void(ProfileRecord&)>& setup = {}) {
        // The window is opened first because `setup` edits the profile of that opened window.
        // Showing comes afterwards, so the page is first drawn from the edited profile.
        Open();
        if (setup) setup(W().CurrentProfile());
        W().show();
        // The tab is clicked as a user would click it. The profile is then refreshed so the page's
        // controls read what `setup` wrote straight into the record. The assertion stops the test
        // if the click did not reach the lighting page.
        Click(MainButton(layout::kTabLighting));
        W().RefreshCurrentProfile();
        ASSERT_EQ(W().CurrentPage(), mainwindow::kPageLighting);
    }
    // The unchecked cast relies on the page stored for kPageLighting being a LightingPage.
    LightingPage& Page() { return *static_cast<LightingPage*>(W().Page(mainwindow::kPageLighting)); }
    // Rectangles of the light-select layout are used as window coordinates, which is how Press and
    // childAt read them.
    static QRect Select(int key) { return LayoutRect(layout::kLightSelect, std::to_string(key)); }
    // A press where a real pointer's would land: on the control under the
    // point, when there is one that takes mouse events.
    void Press(const QPoint& at) {
        // childAt gives null over the bare window, and the colour picture and the swatches let
        // clicks through. Presses there therefore land on the window itself. mapFrom turns the
        // window point into the target's own coordinates.
        QWidget* target = W().childAt(at);
        if (!target) target = &W();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&W(), at));
    }
    controls::CClrEdit* Field(int key) { return Control<controls::CClrEdit>(layout::kLightSelect, key); }
    // The cycle switch is two buttons under key 35, named with ".on" and ".off". The tests expect
    // only the one for the current state to be visible.
    controls::CBitmapBtn2* CycleToggle(bool on) {
        return W().findChild<controls::CBitmapBtn2*>(skin::ControlName(layout::kLightSelect, on ? "35.on" : "35.off"));
    }
};

// Brightness slider 10003 at 0 means lighting off: lightingOn and brightness become 0, the page
// goes to mode 0, and the speed slider 10004 and the light-type control are disabled. A later
// value of 2 enables them again.
TEST_F(LightingPageTest, BrightnessZeroSwitchesTheLightingOffAndBack) {
    OpenPage([](ProfileRecord& p) { p.lightingEffect = 6; });
    auto* lightType = Control(layout::kMouse, layout::kLightType);
    // The slider's own message carries its position (0) and its id (10003), as a moved slider
    // would report them.
    SendTo(Slider(10003), controls::kSliderMsg, 0, 10003);
    EXPECT_EQ(W().CurrentProfile().lightingOn, 0);
    EXPECT_EQ(W().CurrentProfile().brightness, 0);
    EXPECT_EQ(Page().Mode(), 0);
    EXPECT_FALSE(Slider(10004)->isEnabled());
    EXPECT_FALSE(lightType->isEnabled());

    SendTo(Slider(10003), controls::kSliderMsg, 2, 10003);
    EXPECT_EQ(W().CurrentProfile().lightingOn, 1);
    EXPECT_TRUE(Slider(10004)->isEnabled());
    EXPECT_TRUE(lightType->isEnabled());
}

// The knob image must change when the slider is disabled, and a real pointer drag on it must move
// nothing: not the speed, not the slider and not the window.
TEST_F(LightingPageTest, TheDisabledSpeedSliderLooksDisabledAndTakesNoDrag) {
    OpenPage([](ProfileRecord& p) {
        p.lightingEffect = 6;
        p.lightingSpeed = 3;
    });
    controls::CPngHSliderBar* speed = Slider(10004);
    // ThumbRect and Compose's image share the slider's coordinates, so the same rectangle cuts out
    // the knob before and after disabling.
    const QRect knob = speed->ThumbRect();
    const QImage enabled = speed->Compose().copy(knob);
    SendTo(Slider(10003), controls::kSliderMsg, 0, 10003);  // brightness 0: the lighting is off
    ASSERT_FALSE(speed->isEnabled());
    const QImage disabled = speed->Compose().copy(knob);
    EXPECT_NE(disabled, enabled) << "the disabled knob is drawn as the enabled one";
    // It is the skin's disabled knob (its middle is opaque).
    QImage picture;
    // The skin picture must have the knob's size, so one point addresses the same pixel in both
    // images. Only the middle is compared, where the picture is opaque.
    ASSERT_TRUE(skin::LoadAlphaImage(skin::ProgramPath("skins/ball_disabled.png"), picture));
    ASSERT_EQ(picture.size(), knob.size());
    const QPoint middle(knob.width() / 2, knob.height() / 2);
    EXPECT_EQ(disabled.pixel(middle), picture.pixel(middle));

    // A drag over the knob, through the window system as a pointer makes it:
    // the slider keeps it, nothing reaches the window under it (where a
    // press drags the window), and the speed stays.
    struct Presses : QObject {
        // Counts only presses whose target is the filter's parent, which is set to the window
        // below. Presses the slider receives are not counted.
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress && watched == parent()) ++count;
            // Returning false passes every event on, so counting does not change what the widgets
            // get.
            return false;
        }
    } presses;
    presses.setParent(&W());
    W().installEventFilter(&presses);
    // The events are fed in through the QWindow rather than sent to a widget, so Qt picks the
    // receiving widget as it would for a real pointer.
    QWindow* window = W().windowHandle();
    const QPointF from = speed->mapTo(&W(), QPointF(knob.center()));
    const QPoint before = W().pos();
    // Each event's timestamp is one above the last, so the sequence is in order.
    int t = 500000;
    qt_handleMouseEvent(window, from, window->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, ++t);
    // Eight moves step 10 pixels right and sit 6 pixels below the knob centre. They end 80 pixels
    // to the right, where the release is sent.
    for (int dx = 10; dx <= 80; dx += 10) {
        const QPointF at = from + QPointF(dx, 6);
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, QEvent::MouseMove, {}, ++t);
    }
    const QPointF end = from + QPointF(80, 6);
    qt_handleMouseEvent(window, end, window->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, ++t);
    W().removeEventFilter(&presses);
    EXPECT_EQ(presses.count, 0) << "the press went on to the window";
    // An unchanged window position shows that the press did not start a window drag.
    EXPECT_EQ(W().pos(), before);
    EXPECT_EQ(W().CurrentProfile().lightingSpeed, 3);
    EXPECT_EQ(speed->GetPos(), 3);

    // Enabled again, it looks and drags as before.
    SendTo(Slider(10003), controls::kSliderMsg, 2, 10003);
    ASSERT_TRUE(speed->isEnabled());
    // Once enabled again, the knob must match the capture taken before disabling, pixel for pixel.
    EXPECT_EQ(speed->Compose().copy(knob), enabled);
}

// Each case opens a fresh window with every level at 0x010203, so any colour taken shows up as a
// change. After a swatch press, every level must be red for effects that take a colour and
// unchanged for the rest.
TEST_F(LightingPageTest, SwatchesColourTheWholeMouseOnlyWhereTheEffectTakesAColour) {
    struct Case {
        const char* name;
        int effect, cycling;
        bool takesColour, fieldsShown;
    };
    const Case cases[] = {
        {"static colour", 6, 0, true, true},     {"breathing, no cycle", 0, 0, true, true},
        {"breathing, cycling", 0, 1, false, false}, {"effect 5, cycling", 5, 1, false, false},
        {"effect 2", 2, 0, false, false},        {"effect 4", 4, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPage([&](ProfileRecord& p) {
            p.lightingEffect = c.effect;
            p.colorCycling = c.cycling;
            p.lightingColors = AllOf(0x010203);
        });
        // Swatch 2 is 0x0000FF, which is red in the profile's byte order.
        Press(Select(layout::Swatch(2)).center());  // pure red
        EXPECT_EQ(W().CurrentProfile().lightingColors, AllOf(c.takesColour ? 0x0000FF : 0x010203));
        Press(Select(layout::kPicker).center());
        // Where the effect takes a colour, the picture's pixel is not known here. The picker press
        // is therefore checked only where it must change nothing.
        if (!c.takesColour) {
            EXPECT_EQ(W().CurrentProfile().lightingColors, AllOf(0x010203));
        }
        EXPECT_EQ(Field(layout::kRedEdit)->isVisible(), c.fieldsShown);
        // Dropping the window makes the next OpenPage open a new window and set the profile
        // afresh.
        window_.reset();
    }
}

TEST_F(LightingPageTest, TurningCyclingOffShowsTheColourFieldsAgain) {
    OpenPage([](ProfileRecord& p) {
        p.lightingEffect = 0;
        p.colorCycling = 1;
    });
    ASSERT_TRUE(CycleToggle(true)->isVisible());
    EXPECT_FALSE(CycleToggle(false)->isVisible());
    // Clicking the visible "on" button turns cycling off. The colour fields and the "off" button
    // then appear, and swatch 8 gives green on every level.
    Click(CycleToggle(true));
    EXPECT_EQ(W().CurrentProfile().colorCycling, 0);
    EXPECT_TRUE(Field(layout::kRedEdit)->isVisible());
    EXPECT_TRUE(CycleToggle(false)->isVisible());
    Press(Select(layout::Swatch(8)).center());  // green
    EXPECT_EQ(W().CurrentProfile().lightingColors, AllOf(0x00FF00));
}

// Cycle effect 1 puts the page in mode 2. There a cycle box frames one cycle colour, and swatches
// edit only that colour.
TEST_F(LightingPageTest, CycleEffectEditsOnlyTheFramedCycleColour) {
    const std::array<std::int32_t, kLevels> cycle = {1, 2, 3, 4, 5, 6, 7};
    OpenPage([&](ProfileRecord& p) {
        p.lightingEffect = 1;
        p.cycleColors = cycle;
        p.lightingColors = AllOf(0x0A0B0C);
    });
    EXPECT_EQ(Page().Mode(), 2);
    EXPECT_FALSE(CycleToggle(false)->isVisible());
    // Pressing cycle box 3 frames it and also stores 3 in brightnessColorId.
    Press(Select(layout::CycleBox(3)).center());
    EXPECT_EQ(Page().SelectedCycleColour(), 3);
    EXPECT_EQ(W().CurrentProfile().brightnessColorId, 3);
    Press(Select(layout::Swatch(23)).center());  // white
    auto expected = cycle;
    // Only index 3 changes, giving {1, 2, 3, 0xFFFFFF, 5, 6, 7}. lightingColors keeps 0x0A0B0C.
    expected[3] = 0xFFFFFF;
    EXPECT_EQ(W().CurrentProfile().cycleColors, expected);
    EXPECT_EQ(W().CurrentProfile().lightingColors, AllOf(0x0A0B0C));
    EXPECT_EQ(Page().PreviewColour(), 0xFFFFFFu);
    // The colour picture takes nothing in this mode.
    Press(Select(layout::kPicker).center());
    EXPECT_EQ(W().CurrentProfile().cycleColors, expected);
}

TEST_F(LightingPageTest, SwatchColoursAreThoseThePageShows) {
    OpenPage([](ProfileRecord& p) { p.lightingEffect = 6; });
    QImage page;
    ASSERT_TRUE(skin::LoadPicture(skin::ProgramPath("skins/light_main.png"), page));
    // Each of the 24 swatches (0 to 23) is pressed at its centre. The colour taken must be the
    // page picture's pixel there, repacked by controls::RGB from Qt's pixel. Only level 0 is
    // checked.
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const QPoint centre = Select(layout::Swatch(i)).center();
        Press(centre);
        const QRgb shown = page.pixel(centre);
        EXPECT_EQ(W().CurrentProfile().lightingColors[0], static_cast<std::int32_t>(controls::RGB(qRed(shown), qGreen(shown), qBlue(shown))));
    }
}

TEST_F(LightingPageTest, ThePickedColourIsThePixelOfTheColourPictureUnderThePointer) {
    OpenPage([](ProfileRecord& p) { p.lightingEffect = 6; });
    QImage page;
    ASSERT_TRUE(skin::LoadPicture(skin::ProgramPath("skins/light_main.png"), page));
    const QRect picker = Select(layout::kPicker);
    // Three points spread over the picker. Each press must set every level to the picture's pixel
    // under that point.
    for (const QPoint& at : {picker.topLeft() + QPoint(40, 30), picker.center(), picker.bottomRight() - QPoint(10, 10)}) {
        const QRgb shown = page.pixel(at);
        Press(at);
        EXPECT_EQ(W().CurrentProfile().lightingColors, AllOf(controls::RGB(qRed(shown), qGreen(shown), qBlue(shown))));
    }
}

TEST_F(LightingPageTest, TypedColourIsClampedAndTakenForAllSevenColours) {
    // The scoped clock routes the page's time through `clock`, so the delay passes only when the
    // test advances it.
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    OpenPage([](ProfileRecord& p) {
        p.lightingEffect = 6;
        p.lightingColors = {1, 2, 3, 4, 5, 6, 7};
    });
    controls::CClrEdit* red = Field(layout::kRedEdit);
    red->setFocus();
    red->selectAll();
    // After selectAll, "30" replaces the field's text. One millisecond short of the delay, typing
    // "0" makes the text "300" and restarts the delay.
    QTest::keyClicks(red, QStringLiteral("30"));
    clock.Advance(LightingPage::kTypedColourDelayMs - 1);
    // Each keystroke starts the delay again.
    QTest::keyClicks(red, QStringLiteral("0"));
    // This is 2 × delay − 2 ms after the first key but only delay − 1 ms after the last, so
    // nothing may be taken yet.
    clock.Advance(LightingPage::kTypedColourDelayMs - 1);
    Page().TakeTypedColourWhenDue();
    EXPECT_TRUE(Page().TypedColourPending());
    EXPECT_EQ(W().CurrentProfile().lightingColors, (std::array<std::int32_t, kLevels>{1, 2, 3, 4, 5, 6, 7}));
    // One more millisecond reaches the delay. The typed 300 is clamped to 255.
    clock.Advance(1);
    Page().TakeTypedColourWhenDue();
    EXPECT_FALSE(Page().TypedColourPending());
    // Green and blue show what colour 0 held (1: red 1, green 0, blue 0).
    EXPECT_EQ(W().CurrentProfile().lightingColors, AllOf(0x0000FF));
    EXPECT_EQ(red->text(), QStringLiteral("255"));
}

TEST_F(LightingPageTest, KeysTypedElsewhereLeaveTheColoursAlone) {
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    // The lighting page has never been shown: its fields are empty.
    Open().show();
    // The colours are read before any typing, to compare with afterwards.
    const auto before = W().CurrentProfile().lightingColors;
    // The rename edit takes the keys here, and they must not start a typed colour.
    W().Profiles().StartRename(true);
    QTest::keyClicks(RenameEdit(), QStringLiteral("Sniper"));
    QTest::keyClick(RenameEdit(), Qt::Key_Return);
    ASSERT_EQ(mwtest::Name(W().CurrentProfile()), u"Sniper");
    // Long past the delay of a typed colour, nothing is taken.
    clock.Advance(10 * LightingPage::kTypedColourDelayMs);
    Page().TakeTypedColourWhenDue();
    EXPECT_FALSE(Page().TypedColourPending());
    EXPECT_EQ(W().CurrentProfile().lightingColors, before);
}

TEST_F(LightingPageTest, ApplyTakesAColourStillBeingTyped) {
    OpenPage([](ProfileRecord& p) { p.lightingEffect = 6; });
    controls::CClrEdit* blue = Field(layout::kBlueEdit);
    blue->setFocus();
    blue->selectAll();
    // "128" is typed in the blue field and Apply is clicked at once, with no time passing.
    QTest::keyClicks(blue, QStringLiteral("128"));
    Click(MainButton(layout::kApply));
    EXPECT_FALSE(Page().TypedColourPending());
    // Blue sits in bits 16 to 23, so shifting level 6 of stored profile 0 right by 16 gives the
    // typed 128.
    EXPECT_EQ(mwtest::FileRecord(W().MainSettingsPath()).profiles[0].lightingColors[6] >> 16, 128);
}

TEST_F(LightingPageTest, ASwatchAPickOrTheCycleBoxAfterTypingWinsOverTheTypedColour) {
    // The user types a colour, then within the second does something else
    // with the colour: that later choice is what the preview, the file and
    // the mouse get.
    // The picture's rectangle comes from the layout of the language the
    // open window uses, so the picked pixel is found once the page is open.
    QRgb picked = 0;
    // Loads the picture only when run, after OpenPage, because the picker rectangle depends on the
    // open window's language. It stores the pixel in `picked` before pressing.
    const auto pick = [&] {
        QImage page;
        ASSERT_TRUE(skin::LoadPicture(skin::ProgramPath("skins/light_main.png"), page));
        const QPoint at = Select(layout::kPicker).center();
        picked = page.pixel(at);
        Press(at);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        // `expected` is a function rather than a value because the picture case knows its colour
        // only after `act` has run. It is called only after `act`.
        std::function<std::uint32_t()> expected;
        int cycling;
    };
    // Swatch 19 gives 0xFF1400. Switching cycling on keeps the colour the profile held, 0x010203,
    // and stores cycling 1.
    const Case cases[] = {
        {"swatch", [&] { Press(Select(layout::Swatch(19)).center()); }, [] { return 0xFF1400u; }, 0},
        {"colour picture", pick, [&] { return controls::RGB(qRed(picked), qGreen(picked), qBlue(picked)); }, 0},
        {"colour cycling switched on", [&] { Click(CycleToggle(false)); }, [] { return 0x010203u; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPage([&](ProfileRecord& p) {
            p.lightingEffect = 0;
            p.colorCycling = 0;
            p.lightingColors = AllOf(0x010203);
        });
        controls::CClrEdit* green = Field(layout::kGreenEdit);
        green->setFocus();
        green->selectAll();
        // "12" typed in the green field leaves a typed colour pending. Each act must drop it.
        QTest::keyClicks(green, QStringLiteral("12"));
        ASSERT_TRUE(Page().TypedColourPending());
        c.act();
        const std::uint32_t expected = c.expected();
        EXPECT_FALSE(Page().TypedColourPending());
        EXPECT_EQ(Page().PreviewColour(), expected);
        // Apply writes the file, whose profile 0 must hold `expected` on every level.
        Click(MainButton(layout::kApply));
        const ProfileRecord stored = mwtest::FileRecord(W().MainSettingsPath()).profiles[0];
        EXPECT_EQ(stored.lightingColors, AllOf(expected));
        EXPECT_EQ(stored.colorCycling, c.cycling);
        if (c.cycling == 0) {
            // With cycling off, the green field shows expected's green byte, taken from bits 8 to
            // 15.
            EXPECT_EQ(green->text(), QString::number((expected >> 8) & 0xFF));
        }
        window_.reset();
    }
}

// The cases run in order on one window. Menu item 64 + type sets lightingEffect to that type. Type
// 1 gives mode 2, 0 gives 1, 3 gives 3 and 6 gives 0. Only type 0 shows the cycle toggles; types 0
// and 6 show the colour fields.
TEST_F(LightingPageTest, LightTypeMenuSetsTheEffectAndItsMode) {
    OpenPage([](ProfileRecord& p) { p.lightingEffect = 6; });
    struct Case {
        int type, mode;
        bool togglesShown, fieldsShown;
    };
    for (const Case& c : {Case{1, 2, false, false}, Case{0, 1, true, true}, Case{3, 3, false, false}, Case{6, 0, false, true}}) {
        SCOPED_TRACE(c.type);
        ChooseFromMenuOf(Control(layout::kMouse, layout::kLightType), static_cast<std::uint32_t>(64 + c.type));
        EXPECT_EQ(W().CurrentProfile().lightingEffect, c.type);
        EXPECT_EQ(Page().Mode(), c.mode);
        EXPECT_EQ(CycleToggle(false)->isVisible(), c.togglesShown);
        EXPECT_EQ(Field(layout::kGreenEdit)->isVisible(), c.fieldsShown);
        // The control's caption is the function text of the same menu id.
        EXPECT_EQ(Control(layout::kMouse, layout::kLightType)->GetCaption().toStdString(), skin::LookupFunctionText(static_cast<std::uint32_t>(64 + c.type)));
    }
}

}  // namespace

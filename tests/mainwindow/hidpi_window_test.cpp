// The main window on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2,
// set before the application starts), with the build's skin and with a
// skin that has only its plain pictures (as a user's own skin may): the
// pictures painted are the double-size ones where they exist, and clicks
// and colour picks at a logical point land where they land at scale 1.
#include <QImage>
#include <QTest>

#include <filesystem>

#include "controls/btn_menu.h"
#include "dialogs/color_dlg.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/pages/page_support.h"
#include "skin/skin.h"
#include "window_fixture.h"

namespace {

namespace layout = mainwindow::layout;
using mainwindow::LayoutRect;

// Before any QApplication of this process exists.
const bool kScaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

enum class Skin { Full, PlainOnly };

// The build's program folder without its @2x pictures.
void CopyPlainSkin(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    const fs::path from = FENNIMO_PROGRAM_DIR;
    for (const char* folder : {"Lan", "skins"}) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from / folder)) {
            if (!e.is_regular_file() || e.path().filename().string().find("@2x.") != std::string::npos) continue;
            const fs::path target = to / fs::relative(e.path(), from);
            fs::create_directories(target.parent_path());
            fs::copy_file(e.path(), target);
        }
    }
}

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

class HiDpiWindow : public mwtest::WindowTest, public ::testing::WithParamInterface<Skin> {
public:
    void SetUp() override {
        ASSERT_TRUE(kScaled);
        WindowTest::SetUp();
        ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
        if (GetParam() == Skin::PlainOnly) {
            programFolder_ = env_.Base() + "/program/";
            CopyPlainSkin(programFolder_);
            platform::SetProgramFolderForTesting(programFolder_);
        }
    }
    // The plain (1x) file of a skin picture, read as it is stored.
    static QImage PlainFile(const std::string& name) { return QImage(skin::SkinPicturePath(name)); }
    void ShowLightingPage() {
        Open();
        W().CurrentProfile().lightingEffect = 6;
        W().show();
        Click(MainButton(layout::kTabLighting));
        W().RefreshCurrentProfile();
        ASSERT_EQ(W().CurrentPage(), mainwindow::kPageLighting);
    }

    std::string programFolder_;
};

// Buttons cut from the window's picture paint the double-size picture's
// pixels of their rectangle; with a plain-only skin, the plain pixels
// doubled. Either way the window keeps its logical size.
TEST_P(HiDpiWindow, ButtonsPaintTheDoubleSizePictureWhereThereIsOne) {
    Open();
    W().show();
    const QImage plain = PlainFile("mouse_main.png");
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(W().size(), plain.size());
    const QImage twice(skin::DoubleSizePath(skin::SkinPicturePath("mouse_main.png")));
    ASSERT_EQ(twice.isNull(), GetParam() == Skin::PlainOnly);

    for (const int key : {int(layout::kMinimise), int(layout::kClose)}) {
        SCOPED_TRACE(key);
        controls::CBitmapBtn* button = MainButton(key);
        ASSERT_NE(button, nullptr);
        const QRect r = LayoutRect(layout::kMain, std::to_string(key));
        ASSERT_EQ(button->geometry(), r);
        const QImage painted = button->Compose();
        EXPECT_EQ(painted.devicePixelRatio(), 2.0);
        ASSERT_EQ(painted.size(), r.size() * 2);
        const QImage expected = GetParam() == Skin::Full
                                    ? twice.copy(QRect(r.topLeft() * 2, r.size() * 2))
                                    : plain.copy(r).scaled(r.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_EQ(Argb(painted), Argb(expected));
    }
}

// A table of logical points: the control a click reaches is the one whose
// layout rectangle holds the point (the colour picture and the swatches
// let clicks through to the window, which picks), and a pick on the colour picture gives the
// plain picture's colour at that point, as at scale 1.
TEST_P(HiDpiWindow, ClicksAndColourPicksLandAsAtScaleOne) {
    ShowLightingPage();
    const QImage plain = PlainFile("light_main.png");
    ASSERT_FALSE(plain.isNull());
    const QRect picker = LayoutRect(layout::kLightSelect, std::to_string(layout::kPicker));
    const QRect swatch = LayoutRect(layout::kLightSelect, std::to_string(layout::Swatch(3)));
    const QRect red = LayoutRect(layout::kLightSelect, std::to_string(layout::kRedEdit));
    const QRect close = LayoutRect(layout::kMain, std::to_string(layout::kClose));
    const QRect tab = LayoutRect(layout::kMain, std::to_string(layout::kTabLighting));
    const std::string pickerName;  // the window itself
    struct Point {
        QPoint at;
        std::string control;
        bool pick;
    };
    const Point points[] = {
        {picker.topLeft() + QPoint(1, 1), pickerName, true},
        {picker.topLeft() + QPoint(40, 30), pickerName, true},
        {picker.center(), pickerName, true},
        {picker.center() + QPoint(1, 0), pickerName, true},
        {picker.bottomRight() - QPoint(10, 10), pickerName, true},
        {picker.bottomRight(), pickerName, true},
        {swatch.center(), std::string(), false},  // the window picks the swatch's colour
        {red.topLeft(), skin::ControlName(layout::kLightSelect, std::to_string(layout::kRedEdit)).toStdString(), false},
        {close.topLeft(), skin::ControlName(layout::kMain, std::to_string(layout::kClose)).toStdString(), false},
        {tab.bottomRight(), skin::ControlName(layout::kMain, std::to_string(layout::kTabLighting)).toStdString(), false},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.at.x()) + "," + std::to_string(p.at.y()));
        QWidget* target = W().childAt(p.at);
        EXPECT_EQ(target ? target->objectName().toStdString() : std::string(), p.control);
        if (!target) target = &W();
        if (!p.pick) continue;
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&W(), p.at));
        const QRgb shown = plain.pixel(p.at);
        for (const std::int32_t c : W().CurrentProfile().lightingColors)
            EXPECT_EQ(static_cast<std::uint32_t>(c), controls::RGB(qRed(shown), qGreen(shown), qBlue(shown)));
    }
}

// The colour dialog picks from what it composes at the screen's
// resolution: at a logical point, the plain picture's colour there.
TEST_P(HiDpiWindow, ColourDialogPicksThePlainColourAtALogicalPoint) {
    Open();  // the window selects the layout file
    const QImage plain = PlainFile("colour_main.png");
    ASSERT_FALSE(plain.isNull());
    const QRect picker = LayoutRect("COLOR_POS", "20");
    ASSERT_FALSE(picker.isEmpty());
    for (const QPoint at : {picker.topLeft(), picker.topLeft() + QPoint(1, 1), picker.center(),
                            picker.center() + QPoint(1, 1), picker.bottomRight(), QPoint(picker.right(), picker.top())}) {
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        dialogs::CColorDlg dlg(&W());
        dlg.pickedColour = controls::RGB(1, 2, 3);
        dlg.show();
        ASSERT_EQ(dlg.devicePixelRatioF(), 2.0);
        QTest::mousePress(&dlg, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&dlg, Qt::LeftButton, Qt::NoModifier, at);
        const QRgb shown = plain.pixel(at);
        EXPECT_EQ(dlg.pickedColour, controls::RGB(qRed(shown), qGreen(shown), qBlue(shown)));
        dlg.hide();
    }
}

// Menu pictures are stretched in logical rows: a double-size picture
// stretches to the double-size of what its plain picture stretches to.
TEST(HiDpiMenuPictures, StretchInLogicalRows) {
    QImage plain(30, 12, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) plain.setPixel(x, y, qRgb(x * 8, y * 20, 99));
    const auto doubled = [](const QImage& image) {
        QImage out = image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        out.setDevicePixelRatio(2);
        return out;
    };
    for (const int total : {12, 5, 30, 47}) {
        SCOPED_TRACE(total);
        const QImage stretched = controls::StretchMenuPicture(doubled(plain), total, 4);
        EXPECT_EQ(stretched.devicePixelRatio(), 2.0);
        EXPECT_EQ(skin::PictureSize(stretched), QSize(30, total));
        EXPECT_EQ(Argb(stretched), Argb(doubled(controls::StretchMenuPicture(plain, total, 4))));
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, HiDpiWindow, ::testing::Values(Skin::Full, Skin::PlainOnly),
                         [](const ::testing::TestParamInfo<Skin>& info) {
                             return info.param == Skin::Full ? "BuildSkin" : "PlainOnlySkin";
                         });

}  // namespace

// The programs dialog: adding from the running programs and by file,
// removing, a program another profile holds moving here with a notice, the
// eight-program limit, and nothing kept when cancelled.
#include <QApplication>

#include "controls/bitmap_btn.h"
#include "controls/list_box_ex.h"
#include "dialogs/programs_dlg.h"
#include "tests/controls/widget_test_support.h"

using namespace testsupport;
using dialogs::CProgramsDlg;
using store::ProgramEntry;

namespace {

class ProgramsDlgTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        SavePicture("skins/programs.bmp", Solid(440, 552, QColor(20, 20, 40)));
        WriteLayout(std::string("[GLOBAL]\nFONT=DejaVu Sans\n") +
                    "[PROGRAMS_SCREEN]\nMain=programs.bmp\nOver=programs.bmp\nDown=programs.bmp\nDisabled=programs.bmp\n"
                    "[PROGRAMS_POS]\n1=Close,392,16,32,32,,FALSE\n2=Cancel,168,496,120,40,Cancel,FALSE\n"
                    "3=OK,296,496,120,40,OK,FALSE\n4=AddRunning,24,384,124,36,Running,FALSE\n"
                    "5=AddFile,158,384,124,36,File,FALSE\n6=Remove,292,384,124,36,Remove,FALSE\n"
                    "7=List,24,120,392,252,,FALSE\n11=Title,24,20,352,32,Programs,FALSE\n"
                    "12=Note,24,64,392,48,note,FALSE\n13=MovedFormat,0,0,0,0,%1 was bound to %2,FALSE\n"
                    "14=Moved,24,428,392,56,,FALSE\n");
    }

    // Each source reads the fixture's members when it is called, so a test steers the next add by
    // changing running, pickRow or chosenFile between calls.
    CProgramsDlg::Sources Sources() {
        CProgramsDlg::Sources s;
        s.running = [this] { return running; };
        // The picker must be offered exactly the running list. The row it returns chooses the
        // entry, with -1 for none.
        s.pick = [this](const std::vector<ProgramEntry>& list) {
            EXPECT_EQ(list, running);
            return pickRow;
        };
        s.chooseFile = [this] { return chosenFile; };
        // Only Game.exe is held by another profile, named Profile 3; every other program is free.
        s.heldBy = [](const ProgramEntry& e) { return e.name == "Game.exe" ? QStringLiteral("Profile 3") : QString(); };
        return s;
    }
    // Reads the rows back as the list control holds them, so the displayed text can be compared.
    static std::vector<QString> Rows(const CProgramsDlg& d) {
        std::vector<QString> rows;
        for (int i = 0; i < d.List()->GetCount(); ++i) rows.push_back(d.List()->GetText(i));
        return rows;
    }

    std::vector<ProgramEntry> running{{"/usr/bin/xterm", "xterm"}, {"C:\\Games\\Game.exe", "Game.exe"}};
    int pickRow = 0;
    QString chosenFile;
};

TEST_F(ProgramsDlgTest, AddsFromRunningAndByFileAndRemoves) {
    CProgramsDlg d(nullptr, {{"/usr/bin/xclock", "xclock"}}, Sources());
    d.Skin();
    EXPECT_EQ(d.size(), QSize(440, 552));
    // A row shows the name, a spaced dash, then the path.
    EXPECT_EQ(Rows(d), (std::vector<QString>{QStringLiteral("xclock  —  /usr/bin/xclock")}));

    pickRow = 0;
    d.AddRunning();
    pickRow = -1;  // cancelled: nothing
    d.AddRunning();
    pickRow = 0;  // already in the list: nothing
    d.AddRunning();
    chosenFile = "/opt/games/Pinball.EXE";  // a Windows program is kept by its name
    d.AddFile();
    chosenFile.clear();
    d.AddFile();
    // xterm and Pinball are added once each, in the order they were added. The cancelled pick, the
    // duplicate and the empty file name add nothing.
    EXPECT_EQ(d.Programs(), (std::vector<ProgramEntry>{{"/usr/bin/xclock", "xclock"},
                                                       {"/usr/bin/xterm", "xterm"},
                                                       {"/opt/games/Pinball.EXE", "Pinball.EXE"}}));
    EXPECT_EQ(d.List()->GetCount(), 3);
    EXPECT_TRUE(d.Notice().isEmpty());

    // Remove works on the selected row; without one it is disabled.
    d.OnMessage(controls::kListPressMsg, 0, 0);
    EXPECT_TRUE(d.RemoveButton()->isEnabled());
    d.RemoveSelected();
    EXPECT_EQ(d.Programs().front().name, "xterm");
    EXPECT_EQ(d.List()->GetCount(), 2);
}

TEST_F(ProgramsDlgTest, AProgramOfAnotherProfileMovesHereAndTheDialogSaysSo) {
    CProgramsDlg d(nullptr, {}, Sources());
    d.Skin();
    pickRow = 1;
    d.AddRunning();
    // Built from the MovedFormat entry, with %1 as the program's name and %2 as the profile that
    // held it.
    EXPECT_EQ(d.Notice(), QStringLiteral("Game.exe was bound to Profile 3"));
    // The notice is drawn in its rectangle.
    const QImage shown = d.Compose();
    // The background's blue is 40, so a pixel with blue over 150 in the Moved rectangle can only
    // come from the notice.
    EXPECT_GT(CountPixels(shown, QRect(24, 428, 392, 56), [](QColor c) { return c.blue() > 150; }), 0);
    // Removing the selected row, here the moved program, clears the notice.
    d.RemoveSelected();
    EXPECT_TRUE(d.Notice().isEmpty());
}

TEST_F(ProgramsDlgTest, EightAtMostThenAddingIsOff) {
    std::vector<ProgramEntry> seven;
    for (int i = 0; i < 7; ++i) seven.push_back({"/bin/p" + std::to_string(i), "p" + std::to_string(i)});
    CProgramsDlg d(nullptr, seven, Sources());
    d.Skin();
    EXPECT_TRUE(d.AddRunningButton()->isEnabled());
    // Seven plus this one is the limit of 8. Reaching it switches both add buttons off, a ninth
    // Add returns false and the count stays 8.
    EXPECT_TRUE(d.Add({"/bin/eight", "eight"}));
    EXPECT_FALSE(d.AddRunningButton()->isEnabled());
    EXPECT_FALSE(d.AddFileButton()->isEnabled());
    EXPECT_FALSE(d.Add({"/bin/nine", "nine"}));
    EXPECT_EQ(d.Programs().size(), 8u);
}

}  // namespace

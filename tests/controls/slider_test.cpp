// The slider's geometry and notifications, its value tip, and the skinned
// scrollbar's layout, repeat timers and tracking.
#include <QCursor>
#include <QPainter>

#include "controls/skin_scrollbar.h"
#include "controls/slider.h"
#include "tests/controls/widget_test_support.h"

using namespace controls;
using namespace testsupport;

namespace {

// Each test gets a 400 by 100 owner Recorder holding slider id 7 at (30, 10), 220 by 30. The
// slider has a 20 by 20 thumb, green while enabled and magenta while disabled.
class SliderTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        // The value tip takes its 40 by 30 size from this picture, and a tip built without it
        // reports a skin error.
        SavePicture("skins/tip.bmp", Solid(40, 30, Qt::black));
        owner.resize(400, 100);
        slider = new CPngHSliderBar(&owner);
        slider->Create(7, &owner, QRect(kLeft, 10, 220, 30));
        // Both thumb pictures are premultiplied ARGB. The composed image shows the enabled thumb
        // as green and the disabled one as magenta.
        QImage thumb(20, 20, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(QColor(0, 255, 0));
        slider->SetThumbPictures(thumb, Solid(20, 20, QColor(255, 0, 255)).convertToFormat(QImage::Format_ARGB32_Premultiplied), false);
    }
    // Collects the wParam positions of every slider message the owner got since the last call, and
    // checks that each carries id 7 in lParam. Clearing the log means each check sees only the
    // messages of the steps just before it.
    std::vector<int> Positions() {
        std::vector<int> out;
        for (const Message& m : owner.Received(kSliderMsg)) {
            EXPECT_EQ(m.lParam, 7);  // the slider's control id
            out.push_back(static_cast<int>(m.wParam));
        }
        owner.messages.clear();
        return out;
    }
    // A point of the slider at parent x.
    QPoint At(int parentX) const { return QPoint(parentX - kLeft, 15); }

    // The slider's left edge inside the owner. At subtracts it to turn an owner x into a slider x.
    static constexpr int kLeft = 30;
    Recorder owner;
    CPngHSliderBar* slider = nullptr;
};

// Worked through the formula: x = kLeft + 110 gives c = 100, which is 100 / 50 = 2 steps above 1,
// so 3. c = 74 is 1.48 steps and gives 2, while c = 75 is 1.5 steps and gives 3, so halves round
// up. A c below 0 clamps to 1 and one above 200 clamps to 5.
TEST_F(SliderTest, ReleasePositionsInRangeOneToFive) {
    slider->SetRange(1, 5);
    struct Case {
        int parentX;
        int position;
    };
    // Track 220, thumb 20: b = 200, 50 pixels per step, c = x - left - 10.
    for (const Case c : {Case{kLeft + 110, 3}, Case{kLeft + 5, 1}, Case{kLeft + 19, 1}, Case{kLeft + 84, 2},
                         Case{kLeft + 85, 3}, Case{kLeft + 215, 5}, Case{kLeft + 300, 5}, Case{kLeft - 40, 1}}) {
        Press(slider, At(c.parentX));
        Release(slider, At(c.parentX));
        // Each press and release pair yields exactly one message, the position at the release.
        EXPECT_EQ(Positions(), std::vector<int>{c.position}) << "x " << c.parentX;
    }
}

TEST_F(SliderTest, ThumbPositionIsTruncatedSinglePrecision) {
    struct Case {
        int minimum, maximum, position, x;
    };
    for (const Case c : {Case{0, 3, 2, 133}, Case{0, 3, 1, 66}, Case{1, 5, 5, 200}, Case{0, 10, 0, 0},
                         Case{0, 7, 3, 85}, Case{4, 4, 4, 0}}) {
        slider->SetRange(c.minimum, c.maximum);
        slider->SetPos(c.position);
        EXPECT_EQ(slider->ThumbX(), c.x) << c.minimum << ".." << c.maximum << " at " << c.position;
        // The thumb's top is the slider height 30 less the thumb height 20, so it rests on the
        // bottom edge.
        EXPECT_EQ(slider->ThumbY(), 30 - 20);
    }
}

// With a single value there are no steps, so any point maps to that value.
TEST_F(SliderTest, RangeOfOneValueReportsItsMinimum) {
    slider->SetRange(4, 4);
    EXPECT_EQ(slider->PositionFromPoint(kLeft + 150), 4);
}

// The press at kLeft + 110 gives c = 100, position 3, the current one, so nothing is posted. kLeft
// + 112 and + 118 are 2.04 and 2.16 steps, still 3. kLeft + 160 is exactly 3 steps, position 4.
TEST_F(SliderTest, DraggingPostsOnlyChanges) {
    slider->SetRange(1, 5);
    slider->SetPos(3);
    Press(slider, At(kLeft + 110));
    Move(slider, At(kLeft + 112), Qt::LeftButton);  // still 3
    Move(slider, At(kLeft + 118), Qt::LeftButton);
    EXPECT_TRUE(Positions().empty());
    Move(slider, At(kLeft + 160), Qt::LeftButton);  // 4
    EXPECT_EQ(Positions(), std::vector<int>{4});
    slider->SetPos(4);  // the owner's answer
    // c = 155 is 3.1 steps, still 4, so no message follows.
    Move(slider, At(kLeft + 165), Qt::LeftButton);
    EXPECT_TRUE(Positions().empty());
    EXPECT_EQ(slider->GetPos(), 4);
    Release(slider, At(kLeft + 165));
    EXPECT_EQ(Positions(), std::vector<int>{4});  // the release always reports
    EXPECT_FALSE(slider->Dragging());
}

// The posted message is forwarded with its wParam kept and lParam replaced by the slider's id 7,
// which Positions checks.
TEST_F(SliderTest, PositionSentToTheSliderReachesItsOwnerWithItsId) {
    platform::PostMessage(slider->Handle(), kSliderMsg, 9, 12345);
    EXPECT_EQ(Positions(), std::vector<int>{9});
}

// SetPos(9) runs before any range is set here. Narrowing the range to 0..5 pulls the stored
// position down to the new maximum.
TEST_F(SliderTest, SetRangeClampsThePosition) {
    slider->SetPos(9);
    slider->SetRange(0, 5);
    EXPECT_EQ(slider->GetPos(), 5);
}

// At position 0 the thumb covers x 0..19 and y 10..29, so (5, 15) lies on it in both states.
TEST_F(SliderTest, DisabledSliderDrawsItsDisabledThumb) {
    slider->SetRange(0, 10);
    slider->SetPos(0);
    const QPoint inThumb(5, 15);
    EXPECT_EQ(slider->Compose().pixelColor(inThumb), QColor(0, 255, 0));
    slider->setEnabled(false);
    EXPECT_EQ(slider->Compose().pixelColor(inThumb), QColor(255, 0, 255));
}

TEST_F(SliderTest, DisabledSliderKeepsThePointerAndDoesNothingWithIt) {
    // What reaches the window under the slider, where a press would drag
    // the whole window.
    struct Presses : QObject {
        int count = 0;
        // Counts presses and moves delivered to the owner, which is the filter's parent. Returning
        // false lets them go on as usual.
        bool eventFilter(QObject* watched, QEvent* e) override {
            const QEvent::Type t = e->type();
            if (watched == parent() && (t == QEvent::MouseButtonPress || t == QEvent::MouseMove)) ++count;
            return false;
        }
    } reached;
    // Parenting makes parent() the owner, the object the filter compares against.
    reached.setParent(&owner);
    owner.installEventFilter(&reached);
    slider->SetRange(1, 5);
    slider->SetPos(3);
    slider->setEnabled(false);
    Press(slider, At(kLeft + 110));
    Move(slider, At(kLeft + 160), Qt::LeftButton);
    Release(slider, At(kLeft + 160));
    Move(slider, QPoint(slider->ThumbX() + 5, 15));  // over the knob: no tip either
    EXPECT_TRUE(Positions().empty());
    EXPECT_FALSE(slider->Dragging());
    EXPECT_FALSE(slider->TipShown());
    // Zero means the disabled slider kept every press and move instead of letting them pass on to
    // the owner.
    EXPECT_EQ(reached.count, 0);

    // A drag under way ends when the slider is disabled.
    slider->setEnabled(true);
    Press(slider, At(kLeft + 110));
    slider->setEnabled(false);
    Release(slider, At(kLeft + 160));
    EXPECT_FALSE(slider->Dragging());
    // This release reports nothing, unlike an enabled release, which always reports.
    EXPECT_TRUE(Positions().empty());
    owner.removeEventFilter(&reached);
}

TEST_F(SliderTest, PaintingFillsUpToThePositionAndDrawsTicks) {
    slider->SetRange(0, 4);
    slider->SetPos(2);
    // The track pictures match the owner's size, and the four numbers match the slider's rectangle
    // in the owner, from (30, 10) to (250, 40).
    slider->SetTrackPictures(Solid(400, 100, QColor(10, 10, 10)), Solid(400, 100, QColor(200, 0, 0)), kLeft, 10,
                             kLeft + 220, 40);
    slider->ShowTicks();
    const QImage image = slider->Compose();
    // Filled up to 2 * 200 / 4 + 10 = 110.
    EXPECT_EQ(image.pixelColor(109, 2), QColor(200, 0, 0));
    // Column 110 is the first one past the fill, so it keeps the dark track.
    EXPECT_EQ(image.pixelColor(110, 2), QColor(10, 10, 10));
    const QColor bar(0x4D, 0x4D, 0x4D);
    EXPECT_EQ(image.pixelColor(150, 14), bar);  // the middle bar, 3 rows from h/2 - 1
    EXPECT_EQ(image.pixelColor(55, 10), bar);   // tick at 1 * (220 / 4)
    // Column 160 falls between ticks spaced 55 apart, and row 10 lies above the middle bar, so the
    // dark track shows there.
    EXPECT_EQ(image.pixelColor(160, 10), QColor(10, 10, 10));
    EXPECT_EQ(image.pixelColor(165, 10), bar);  // tick at 3 * 55
    EXPECT_EQ(image.pixelColor(218, 10), bar);  // last tick 3 pixels from the right
}

TEST_F(SliderTest, TipShowsTheValueOverTheThumbAndHidesOnTimer) {
    // Showing the owner gives the slider global coordinates, which the tip's placement and the
    // cursor checks below both use.
    owner.show();
    slider->SetRange(0, 10);
    slider->SetPos(6);
    const QPoint thumb = slider->ThumbRect().center();
    Move(slider, thumb);
    ASSERT_TRUE(slider->TipShown());
    EXPECT_EQ(slider->Tip()->TipText(), QStringLiteral("6"));
    // The tip sits 9 pixels left of and 36 pixels above the thumb's top-left corner, in global
    // coordinates.
    EXPECT_EQ(slider->Tip()->pos(), slider->mapToGlobal(slider->ThumbRect().topLeft()) + QPoint(-9, -36));
    EXPECT_EQ(slider->Tip()->size(), QSize(40, 30));
    QCursor::setPos(slider->mapToGlobal(thumb));
    // Each tip-timer tick keeps the tip while the cursor is over the thumb. Once the cursor is
    // away, here at (-200, -5), the next tick hides it.
    slider->OnTimer(CPngHSliderBar::kTipTimer);
    EXPECT_TRUE(slider->TipShown());
    QCursor::setPos(slider->mapToGlobal(QPoint(-200, -5)));
    slider->OnTimer(CPngHSliderBar::kTipTimer);
    EXPECT_FALSE(slider->TipShown());
    // A press hides it too.
    Move(slider, thumb);
    Press(slider, thumb);
    EXPECT_FALSE(slider->TipShown());
}

// With the shape picture deleted, a new CTipDlg reports exactly one error, which the fixture's
// reporter collects.
TEST_F(SliderTest, TipWithoutShapePictureReportsError) {
    QFile::remove(QString::fromStdString(Folder() + "skins/tip.bmp"));
    skinErrors.clear();
    CTipDlg tip;
    EXPECT_EQ(skinErrors, std::vector<QString>{QStringLiteral("error")});
}

// ---- Scrollbar -------------------------------------------------------------------

class ScrollBarTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        bar = new CSkinScrollBar(&owner);
        // The height of 120 is two 12-pixel arrows plus a 96-pixel track. The requested width of
        // 30 does not last.
        bar->setGeometry(50, 0, 30, 2 * 12 + 96);
        // The 108 by 36 skin is a grid of 9 by 3 cells of 12 pixels, and SetSkin narrows the bar
        // to one cell.
        bar->SetSkin(Solid(9 * 12, 3 * 12, Qt::gray));
        // While follow is set, the hook applies each scroll code to the bar as it arrives, so
        // later codes such as repeated paging see the moved thumb. Tests that need a fixed
        // position turn follow off.
        owner.onMessage = [this](const Message& m) {
            // The owner moves the bar as a menu does.
            if (m.msg != WM_VSCROLL || !follow) return;
            const int pos = bar->GetScrollPos();
            switch (LowWord(m.wParam)) {
                case SB_LINEUP: bar->SetScrollPos(pos - 1); break;
                case SB_LINEDOWN: bar->SetScrollPos(pos + 1); break;
                case SB_PAGEUP: bar->SetScrollPos(pos - bar->PageSize()); break;
                case SB_PAGEDOWN: bar->SetScrollPos(pos + bar->PageSize()); break;
                // Thumb codes carry the new position in the high word of wParam.
                default: bar->SetScrollPos(static_cast<int>(HighWord(m.wParam))); break;
            }
        };
    }
    // The range covers positions 0..entries - 1, and page is the number visible at once.
    void Set(int entries, int page) {
        bar->SetScrollRange(0, entries - 1);
        bar->SetPageSize(page);
    }
    // Same pattern as Positions: low words of the logged scroll messages, then the log is cleared.
    std::vector<std::uint32_t> Codes() {
        std::vector<std::uint32_t> out;
        for (const Message& m : owner.Received(WM_VSCROLL)) out.push_back(LowWord(m.wParam));
        owner.messages.clear();
        return out;
    }

    Recorder owner;
    CSkinScrollBar* bar = nullptr;
    bool follow = true;
};

TEST_F(ScrollBarTest, SkinMakesTheBarOneCellWide) {
    EXPECT_EQ(bar->width(), 12);
    EXPECT_EQ(bar->x(), 50);
    EXPECT_EQ(bar->height(), 120);
}

TEST_F(ScrollBarTest, ThumbLengthFollowsPageAndRange) {
    struct Case {
        int entries, page, length;
    };
    // Track of 96 pixels between two 12-pixel arrows.
    for (const Case c : {Case{12, 8, 64}, Case{8, 8, 0}, Case{5, 8, 0}, Case{1000, 8, 12}, Case{24, 12, 48}}) {
        Set(c.entries, c.page);
        EXPECT_EQ(bar->ComputeLayout().thumbLength, c.length) << c.entries << "/" << c.page;
    }
}

TEST_F(ScrollBarTest, ThumbOffsetFollowsThePosition) {
    // A 64-pixel thumb leaves 32 pixels for positions 0..4, so each position is 8 pixels after the
    // 12-pixel up arrow. Position 9 is held at 4.
    Set(12, 8);
    struct Case {
        int position, offset;
    };
    for (const Case c : {Case{0, 12}, Case{2, 12 + 16}, Case{4, 12 + 32}, Case{9, 12 + 32}}) {
        bar->SetScrollPos(c.position);
        EXPECT_EQ(bar->ComputeLayout().thumbOffset, c.offset) << c.position;
    }
}

TEST_F(ScrollBarTest, ShortBarHasNoThumbAndSplitsItsArrows) {
    Set(12, 8);
    // A 6-pixel track is shorter than the 12-pixel minimum thumb. Below 24 pixels the two arrows
    // share the height, 10 each at 20.
    bar->resize(12, 30);  // track of 6 pixels
    EXPECT_EQ(bar->ComputeLayout().thumbLength, 0);
    bar->resize(12, 24);
    const auto layout = bar->ComputeLayout();
    EXPECT_EQ(layout.upLength, 12);
    EXPECT_EQ(layout.downLength, 12);
    bar->resize(12, 20);
    EXPECT_EQ(bar->ComputeLayout().upLength, 10);
    EXPECT_EQ(bar->ComputeLayout().downLength, 10);
}

TEST_F(ScrollBarTest, PartsSendTheirCodes) {
    Set(12, 8);
    struct Case {
        int y;
        std::uint32_t code;
    };
    // At position 0 the thumb spans 12..76. So y 3 is the up arrow, y 117 the down arrow, and y
    // 100 the track below the thumb. With follow off, each case starts at 0.
    for (const Case c : {Case{3, SB_LINEUP}, Case{117, SB_LINEDOWN}, Case{100, SB_PAGEDOWN}}) {
        follow = false;
        Press(bar, QPoint(5, c.y));
        Release(bar, QPoint(5, c.y));
        EXPECT_EQ(Codes(), std::vector<std::uint32_t>{c.code}) << c.y;
    }
    // At position 4 the thumb spans 44..108, so y 20 lies above it and pages up.
    bar->SetScrollPos(4);
    Press(bar, QPoint(5, 20));
    Release(bar, QPoint(5, 20));
    EXPECT_EQ(Codes(), std::vector<std::uint32_t>{SB_PAGEUP});
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAfterTheDelay) {
    Set(30, 8);
    // A press sends one code at once and starts the delay timer. When the delay ends, it hands
    // over to the repeat timer, which sends one code per tick while the pointer stays on the
    // arrow.
    Press(bar, QPoint(5, 117));
    EXPECT_EQ(Codes().size(), 1u);
    EXPECT_TRUE(bar->TimerActive(CSkinScrollBar::kDelayTimer));
    bar->OnTimer(CSkinScrollBar::kDelayTimer);
    EXPECT_FALSE(bar->TimerActive(CSkinScrollBar::kDelayTimer));
    EXPECT_TRUE(bar->TimerActive(CSkinScrollBar::kRepeatTimer));
    bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{SB_LINEDOWN, SB_LINEDOWN}));
    // The pointer leaves the arrow: no more repeats.
    Move(bar, QPoint(5, 60), Qt::LeftButton);
    bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    EXPECT_TRUE(Codes().empty());
    Release(bar, QPoint(5, 60));
    EXPECT_FALSE(bar->TimerActive(CSkinScrollBar::kRepeatTimer));
    // Three line-down codes, one from the press and two from repeats, moved the following owner to
    // 3.
    EXPECT_EQ(bar->GetScrollPos(), 3);
}

TEST_F(ScrollBarTest, PagingStopsWhenTheThumbReachesThePointer) {
    Set(40, 8);
    // Each page-down moves 8 positions, so within ten repeat ticks paging must halt, after fewer
    // than six codes, once the thumb covers y 100.
    Press(bar, QPoint(5, 100));
    bar->OnTimer(CSkinScrollBar::kDelayTimer);
    for (int i = 0; i < 10; ++i) bar->OnTimer(CSkinScrollBar::kRepeatTimer);
    const auto codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_LT(codes.size(), 6u);
    const auto layout = bar->ComputeLayout();
    EXPECT_LE(layout.thumbOffset, 100);
    EXPECT_GT(layout.thumbOffset + layout.thumbLength, 100);
    Release(bar, QPoint(5, 100));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndReportsTheFinalPosition) {
    Set(12, 8);
    follow = false;
    // The press on the thumb (12..76) starts tracking without sending anything. A 16-pixel move is
    // two positions at 8 pixels each, and the move past the end clamps to 4.
    Press(bar, QPoint(5, 20));
    EXPECT_TRUE(bar->Tracking());
    Move(bar, QPoint(5, 20 + 16), Qt::LeftButton);  // 16 pixels per position
    Move(bar, QPoint(5, 20 + 200), Qt::LeftButton);  // past the end
    Release(bar, QPoint(5, 220));
    const auto messages = owner.Received(WM_VSCROLL);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].wParam, MakeWParam(SB_THUMBTRACK, 2));
    EXPECT_EQ(messages[1].wParam, MakeWParam(SB_THUMBTRACK, 4));
    EXPECT_EQ(messages[2].wParam, MakeWParam(SB_THUMBPOSITION, 4));
    // The final message identifies the bar by its handle in lParam.
    EXPECT_EQ(messages[2].lParam, static_cast<LPARAM>(bar->Handle()));
    EXPECT_FALSE(bar->Tracking());
}

}  // namespace

#pragma once
// What the parts of the main window share: the message handle their
// controls report to, the pages' sliders (one rule per slider id) and their
// fixed pictures and texts from the layout file.
#include <QImage>
#include <QObject>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "mainwindow/layout_keys.h"
#include "mainwindow/main_page.h"
#include "mainwindow/placing.h"
#include "store/settings.h"

class QTimer;

namespace controls {
class CPngHSliderBar;
}

namespace mainwindow {

// The message handle of one part of the main window (its frame, a page, a
// panel). The part's controls are made with it as their owner, so their
// commands, slider moves, menu choices and button repeats reach the part
// that made them and no other. Before a command the window's open menu is
// closed (the command hears whether one was) and a profile rename ends.
class ControlMessages {
public:
    struct Handlers {
        // A slider of the part moved to `position`.
        std::function<void(int id, int position)> slider = {};
        // A menu the part opened was chosen from: the item number is the
        // high word of `value`.
        std::function<void(std::uint32_t item, controls::LPARAM value)> menu = {};
        // Any other message to the handle.
        platform::MessageHandler other = {};
    };
    explicit ControlMessages(PartHost& host);
    ControlMessages(PartHost& host, Handlers handlers);
    ~ControlMessages();
    ControlMessages(const ControlMessages&) = delete;
    ControlMessages& operator=(const ControlMessages&) = delete;

    controls::HWND Handle() const { return handle_; }
    // `control` reports to this handle; its clicks run `handler`.
    template <class Control>
    void Set(Control* control, CommandTable::Handler handler) {
        if (!Own(control)) return;
        commands_.Set(control, std::move(handler));
    }
    // `control` (a button, a slider, a field, a list) reports to this handle.
    template <class Control>
    Control* Own(Control* control) {
        if (control) control->SetOwnerWindow(handle_);
        return control;
    }
    // A message as the handle receives it.
    platform::LRESULT Receive(std::uint32_t message, controls::WPARAM wParam, controls::LPARAM lParam);
    // The control a held button repeats the click of (0: none).
    controls::HWND RepeatCommand() const { return repeatCommand_; }
    bool Repeating() const;

private:
    PartHost& host_;
    Handlers handlers_;
    QObject context_;
    controls::HWND handle_ = 0;
    CommandTable commands_;
    controls::HWND repeatCommand_ = 0;
    QTimer* repeat_ = nullptr;
};

// A slider of a page: its id, its "SLIDERS" key, its range and the field of
// the current profile it edits.
struct SliderRule {
    int id;
    int key;
    int minimum;
    int maximum;
    std::int32_t ProfileRecord::*field;
};
inline constexpr SliderRule kPointerSpeedRule{10000, layout::kPointerSpeedSlider, 1, 10, &ProfileRecord::pointerSpeed};
inline constexpr SliderRule kWheelSpeedRule{10001, layout::kWheelSpeedSlider, 1, 10, &ProfileRecord::wheelSpeed};
inline constexpr SliderRule kDoubleClickRule{10002, layout::kDoubleClickSlider, 1, 10, &ProfileRecord::doubleClickSpeed};
inline constexpr SliderRule kBrightnessRule{10003, layout::kBrightnessSlider, 0, 5, &ProfileRecord::brightness};
inline constexpr SliderRule kLightSpeedRule{10004, layout::kLightSpeedSlider, 1, 5, &ProfileRecord::lightingSpeed};
inline constexpr SliderRule kLevelRule{10005, layout::kLevelSlider, 0, 6, &ProfileRecord::currentLevel};
inline constexpr SliderRule kReportRateRule{10006, layout::kReportRateSlider, 0, 3, &ProfileRecord::pollingRate};

// Space before the texts of a page's drop-down menu rows.
inline constexpr int kMenuTextMargin = 8;

class PageSlider {
public:
    explicit PageSlider(const SliderRule& rule) : rule_(rule) {}
    // Creates (first run) or moves the slider over the context's window,
    // reporting to `messages`.
    void Build(PageContext& context, ControlMessages& messages);
    bool Is(int id) const { return id == rule_.id; }
    // Stores `position`, clamped to the range, in `profile` and moves the
    // slider there; returns the stored value.
    int Store(ProfileRecord& profile, int position);
    // Moves the slider to what `profile` holds.
    void ShowValue(const ProfileRecord& profile);
    void SetPosition(int position);
    void SetVisible(bool visible);
    void SetEnabled(bool enabled);
    // The track: empty is the window under the slider, filled is the page's
    // pressed picture over it.
    void RebuildBackground(PageContext& context, const skin::ScreenTiles& page);
    controls::CPngHSliderBar* Bar() const { return bar_; }

private:
    SliderRule rule_;
    controls::CPngHSliderBar* bar_ = nullptr;
};

// A page's fixed pictures (from the default picture folder, decoded once)
// and texts (white, the skin font) at their layout rectangles.
class FixedDrawings {
public:
    void Picture(QPainter& painter, std::string_view section, std::string_view key);
    void Text(QPainter& painter, std::string_view section, int key, int fontHeight);
    // After a language change the entries may name other files.
    void Forget() { pictures_.clear(); }

private:
    std::map<std::string, QImage> pictures_;
};

// A rectangle of the current layout file.
QRect LayoutRect(std::string_view section, std::string_view key);

}  // namespace mainwindow

/*
 * Implements the shared plumbing of the main window's parts: a message handle per part, the page
 * sliders and the cached fixed drawings. ControlMessages registers a platform window whose
 * messages all enter Receive. Receive sends commands to the command table, slider moves and menu
 * choices to the part's handlers, and button presses to a repeat timer. That timer replays the
 * pressed control's command every 100 ms until release. PageSlider creates its bar once, later
 * only moving it, and writes clamped positions into the profile through its rule's member pointer.
 * FixedDrawings decodes each layout picture once.
 */
#include "mainwindow/pages/page_support.h"

#include <QTimer>

#include <algorithm>

#include "controls/btn_menu.h"
#include "controls/slider.h"
#include "dialogs/preference.h"
#include "skin/language.h"
#include "skin/skin.h"

namespace mainwindow {

QRect LayoutRect(std::string_view section, std::string_view key) {
    return skin::ToQRect(skin::ReadLayoutItem(section, key).rect);
}

namespace {
// How often a held button repeats its click.
constexpr int kRepeatMs = 100;
}  // namespace

ControlMessages::ControlMessages(PartHost& host) : ControlMessages(host, Handlers()) {}

ControlMessages::ControlMessages(PartHost& host, Handlers handlers) : host_(host), handlers_(std::move(handlers)) {
    // The lambda captures this, so the object must stay where it was built; copying is deleted for
    // that reason.
    handle_ = platform::RegisterWindow("", &context_, [this](std::uint32_t m, controls::WPARAM w, controls::LPARAM l) {
        return Receive(m, w, l);
    });
    host_.AddPart(handle_);
    repeat_ = new QTimer(&context_);
    repeat_->setInterval(kRepeatMs);
    QObject::connect(repeat_, &QTimer::timeout, &context_, [this] {
        // A repeat arrives as a command with wParam 0, so its notification code (the high word) is
        // 0. The lParam names the held control.
        if (repeatCommand_ != 0) Receive(controls::WM_COMMAND, 0, static_cast<controls::LPARAM>(repeatCommand_));
    });
}

// The handle goes with its context object.
ControlMessages::~ControlMessages() = default;

bool ControlMessages::Repeating() const { return repeat_->isActive(); }

platform::LRESULT ControlMessages::Receive(std::uint32_t message, controls::WPARAM wParam, controls::LPARAM lParam) {
    switch (message) {
    case controls::WM_COMMAND: {
        // The menu is closed first, even for a command with no sender, so the handler can be told
        // whether a menu was open.
        const bool menuWasOpen = host_.CloseOpenMenu();
        const auto from = static_cast<controls::HWND>(lParam);
        // A command with no control ends here, after the menu closed but before any rename is
        // ended.
        if (from == 0) return 0;
        host_.EndRename();
        commands_.Dispatch(from, controls::HighWord(wParam), menuWasOpen);
        return 0;
    }
    case controls::kSliderMsg:
        host_.CloseOpenMenu();
        // The slider's id comes in lParam and its position in wParam, the reverse of the handler's
        // argument order.
        if (handlers_.slider) handlers_.slider(static_cast<int>(lParam), static_cast<int>(wParam));
        return 0;
    case controls::kMenuChoiceMsg:
        host_.CloseOpenMenu();
        if (handlers_.menu) handlers_.menu(controls::HighWord(static_cast<std::uintptr_t>(lParam)), lParam);
        return 0;
    case controls::kButtonPressedMsg:
        // A press only starts the timer, so the first replay comes 100 ms later. A later press
        // replaces the remembered control.
        repeatCommand_ = static_cast<controls::HWND>(lParam);
        repeat_->start();
        return 0;
    case controls::kButtonReleasedMsg:
        repeatCommand_ = 0;
        repeat_->stop();
        return 0;
    default:
        return handlers_.other ? handlers_.other(message, wParam, lParam) : 0;
    }
}

void PageSlider::Build(PageContext& context, ControlMessages& messages) {
    const QRect rect = LayoutRect(layout::kSliders, std::to_string(rule_.key));
    // The first Build creates the bar, names it and gives it to `messages`. Later builds only move
    // it, so it is registered once.
    if (!bar_) {
        bar_ = new controls::CPngHSliderBar(context.Owner());
        skin::NameControl(bar_, layout::kSliders, std::to_string(rule_.key));
        bar_->Create(rule_.id, context.Owner(), rect);
        messages.Own(bar_);
    } else {
        bar_->setGeometry(rect);
    }
    // Range and knob pictures are set again on every build, so skin changes reach existing bars.
    bar_->SetRange(rule_.minimum, rule_.maximum);
    bar_->SetThumbPictures(context.Knob(), context.DisabledKnob(), false);
}

int PageSlider::Store(ProfileRecord& profile, int position) {
    // With the brightness rule (0 to 5), position 7 stores 5, moves the bar to 5 and returns 5.
    const int value = std::clamp(position, rule_.minimum, rule_.maximum);
    profile.*(rule_.field) = value;
    SetPosition(value);
    return value;
}

// Not clamped: whatever the profile holds is handed to the bar.
void PageSlider::ShowValue(const ProfileRecord& profile) { SetPosition(profile.*(rule_.field)); }

void PageSlider::SetPosition(int position) {
    if (bar_) bar_->SetPos(position);
}

void PageSlider::SetVisible(bool visible) {
    if (bar_) bar_->setVisible(visible);
}

void PageSlider::SetEnabled(bool enabled) {
    if (bar_) bar_->setEnabled(enabled);
}

void PageSlider::RebuildBackground(PageContext& context, const skin::ScreenTiles& page) {
    if (!bar_) return;
    const QRect r = bar_->geometry();
    const QImage empty = context.Background(r);
    QImage filled = empty.copy();
    // Without a pressed picture, the filled track is an unchanged copy of the empty one.
    if (!page.down.isNull()) {
        QPainter fp(&filled);
        page.down.Draw(fp, QPoint(0, 0), r);
    }
    bar_->SetTrackPictures(empty, filled, 0, 0, r.width(), r.height());
}

void FixedDrawings::Picture(QPainter& painter, std::string_view section, std::string_view key) {
    const skin::LayoutItem item = skin::ReadLayoutItem(section, key);
    // The file name is part of the key, so a renamed file gets its own entry. Forget drops the old
    // ones.
    const std::string id = std::string(section) + "/" + std::string(key) + "/" + item.text;
    auto it = pictures_.find(id);
    if (it == pictures_.end()) {
        QImage image;
        skin::LoadAlphaImage(skin::ProgramPath("skins/DefaultPic/" + item.text), image);
        // The entry is stored whatever the load gave, so a null image is never retried until
        // Forget; drawing skips it.
        it = pictures_.emplace(id, image).first;
    }
    if (!it->second.isNull()) painter.drawImage(skin::ToQRect(item.rect), it->second);
}

void FixedDrawings::Text(QPainter& painter, std::string_view section, int key, int fontHeight) {
    painter.setPen(Qt::white);
    painter.setFont(skin::SkinFont(fontHeight));
    dialogs::DrawFittedLayoutText(painter, section, std::to_string(key), skin::kTextLeft);
}

}  // namespace mainwindow

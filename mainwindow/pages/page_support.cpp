#include "mainwindow/pages/page_support.h"

#include <algorithm>

#include "controls/slider.h"
#include "dialogs/preference.h"
#include "skin/language.h"
#include "skin/skin.h"

namespace mainwindow {

QRect LayoutRect(std::string_view section, std::string_view key) {
    return skin::ToQRect(skin::ReadLayoutItem(section, key).rect);
}

void PageSlider::Build(PageContext& context) {
    const QRect rect = LayoutRect(layout::kSliders, std::to_string(rule_.key));
    if (!bar_) {
        bar_ = new controls::CPngHSliderBar(context.Owner());
        skin::NameControl(bar_, layout::kSliders, std::to_string(rule_.key));
        bar_->Create(rule_.id, context.Owner(), rect);
    } else {
        bar_->setGeometry(rect);
    }
    bar_->SetRange(rule_.minimum, rule_.maximum);
    bar_->SetThumbPictures(context.Knob(), context.DisabledKnob(), false);
}

int PageSlider::Store(ProfileRecord& profile, int position) {
    const int value = std::clamp(position, rule_.minimum, rule_.maximum);
    profile.*(rule_.field) = value;
    SetPosition(value);
    return value;
}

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
    if (!page.down.isNull()) {
        QPainter fp(&filled);
        page.down.Draw(fp, QPoint(0, 0), r);
    }
    bar_->SetTrackPictures(empty, filled, 0, 0, r.width(), r.height());
}

void FixedDrawings::Picture(QPainter& painter, std::string_view section, std::string_view key) {
    const skin::LayoutItem item = skin::ReadLayoutItem(section, key);
    const std::string id = std::string(section) + "/" + std::string(key) + "/" + item.text;
    auto it = pictures_.find(id);
    if (it == pictures_.end()) {
        QImage image;
        skin::LoadAlphaImage(skin::ProgramPath("skins/DefaultPic/" + item.text), image);
        it = pictures_.emplace(id, image).first;
    }
    if (!it->second.isNull()) painter.drawImage(skin::ToQRect(item.rect), it->second);
}

void FixedDrawings::Text(QPainter& painter, std::string_view section, std::string_view key, int fontHeight) {
    painter.setPen(Qt::white);
    painter.setFont(skin::SkinFont(fontHeight));
    dialogs::DrawFittedLayoutText(painter, section, key, skin::kTextLeft);
}

}  // namespace mainwindow

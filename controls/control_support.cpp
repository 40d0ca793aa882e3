/*
 * Records a widget's window id as a dynamic property on the object, reads it back, and walks up
 * the parent widgets to the nearest recorded id; AttachWindowHandle joins registering and
 * recording in one step.
 */
#include "controls/control_support.h"

#include <QVariant>
#include <QWidget>


namespace controls {

namespace {
constexpr const char* kHandleProperty = "fennimo_hwnd";
}

void SetWindowHandle(QObject* object, HWND window) {
    if (object) object->setProperty(kHandleProperty, QVariant::fromValue<quint32>(window));
}

HWND WindowHandleOf(const QObject* object) {
    if (!object) return 0;
    const QVariant v = object->property(kHandleProperty);
    // An object without the property yields an invalid variant, which is read as 0, the same as no
    // id.
    return v.isValid() ? v.value<quint32>() : 0;
}

HWND ParentWindowHandle(const QWidget* widget) {
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (HWND h = WindowHandleOf(w)) return h;
    }
    return 0;
}

HWND AttachWindowHandle(QWidget* widget, platform::MessageHandler handler) {
    const HWND h = platform::RegisterWindow("", widget, std::move(handler));
    SetWindowHandle(widget, h);
    return h;
}

}  // namespace controls

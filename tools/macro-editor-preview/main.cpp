// macro-editor-preview: the macro editor while it records a short macro,
// drawn with the skin of the program folder (FENNIMO_PROGRAM_DIR when set,
// otherwise the folder of this program), in the language given as the first
// argument (1 English, 2 and other values the Chinese layout files; default
// 1). The recorded keys come from a stand-in hook; nothing is saved (the
// macro file is a temporary one).
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "controls/bitmap_btn2.h"
#include "macro/dlg_macro_set.h"
#include "macro/input_hook.h"
#include "tools/preview-support/preview_support.h"

namespace {

// A hook that captures nothing itself; the preview posts the events.
class StandInHook : public macro::InputHook {
public:
    bool Available() const override { return true; }
    std::uint32_t Sources() const override { return macro::kHookInputDevices; }
    void Attach(macro::HookWindow) override {}
    void Enable(bool) override {}
    void Detach() override {}
};

void Click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    preview::UsePreviewSkin(argc, argv);

    QTemporaryDir temp;
    macro::CDlgMacroSet editor(nullptr, temp.filePath(QStringLiteral("MacroSetting")).toStdString(),
                               std::make_unique<StandInHook>());
    editor.Prepare(-1, 0, QStringLiteral("Macro 1"));
    editor.SetBackgroundLayer(macro::CDlgMacroSet::DefaultBackgroundLayer());
    editor.show();
    QTimer::singleShot(300, &editor, [&editor] {
        Click(editor.RecordButton());
        const struct {
            std::uint32_t message;
            std::int32_t flags;
        } events[] = {{0x41, 0}, {0x41, 0x80}, {0xA0, 0}, {0xA0, 0x80}, {0x201, 0}, {0x202, 0}, {0x20, 0}};
        for (const auto& e : events)
            platform::PostMessage(editor.Handle(), macro::kHookEventMessage, e.message, e.flags);
    });
    return app.exec();
}

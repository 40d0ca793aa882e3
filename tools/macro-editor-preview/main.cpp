// macro-editor-preview: the macro editor while it records a short macro,
// drawn with the skin of the program folder (FENNIMO_PROGRAM_DIR when set,
// otherwise the folder of this program), in the language given as the first
// argument (1 English, 2 and other values the Chinese layout files; default
// 1). The recorded keys come from a stand-in hook; nothing is saved (the
// macro file is a temporary one).
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include "controls/bitmap_btn2.h"
#include "macro/dlg_macro_set.h"
#include "macro/input_hook.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/skin.h"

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

// The main window's default background area: the default picture, the
// frame and the shade over both.
QImage DefaultLayer() {
    QImage layer(856, 700, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::black);
    QPainter p(&layer);
    QImage picture, frame;
    if (skin::LoadPicture(skin::ProgramPath("skins/DefaultPic/BGDef.jpg"), picture)) p.drawImage(layer.rect(), picture);
    if (skin::LoadAlphaImage(skin::ProgramPath("skins/DefaultPic/Frame.png"), frame)) p.drawImage(layer.rect(), frame);
    p.fillRect(layer.rect(), QColor(0, 0, 0, 30));
    return layer;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray folder = qgetenv("FENNIMO_PROGRAM_DIR");
    if (!folder.isEmpty()) platform::SetProgramFolderForTesting(QDir(QString::fromLocal8Bit(folder)).absolutePath().toStdString() + "/");
    const int language = argc > 1 ? std::atoi(argv[1]) : 1;
    skin::SelectLayoutLanguage(language);

    QTemporaryDir temp;
    macro::CDlgMacroSet editor(nullptr, temp.filePath(QStringLiteral("MacroSetting")).toStdString(),
                               std::make_unique<StandInHook>());
    editor.Prepare(-1, 0, QStringLiteral("Macro 1"));
    editor.SetBackgroundLayer(DefaultLayer());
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

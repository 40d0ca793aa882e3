/*
 * Loads an input-hook shared library at run time and adapts its exported functions to the
 * InputHook interface. The constructor looks up seven exports by name, with a warning for each one
 * missing, and two optional ones quietly. Every later call checks its pointer first, so a library
 * with only some exports still works as far as those allow. Attach installs the keyboard and mouse
 * hooks on a window, Enable switches them, and Detach removes them; the destructor detaches before
 * closing the library because the remove functions live inside it.
 */
#include <array>

#include "macro/input_hook.h"
#include "platform/dynlib/shared_library.h"
#include "platform/log/log.h"

namespace macro {
namespace {

using namespace hook_exports;

class LibraryHook final : public InputHook {
public:
    // When the library does not open, every pointer stays null: Sources then reports
    // kNoHookSource, Available is false, and Attach, Enable and Detach do nothing.
    LibraryHook(const std::string& path, PostFunction post) {
        if (!library_.Open(path)) {
            platform::log::Warning("no input hook for recording macros: " + library_.Error());
            return;
        }
        installKeys_ = Resolve<WindowFunction>(kInstallKeys);
        installMouse_ = Resolve<WindowFunction>(kInstallMouse);
        hookDialog_ = Resolve<WindowFunction>(kHookDialog);
        enableKeys_ = Resolve<SwitchFunction>(kEnableKeys);
        enableMouse_ = Resolve<SwitchFunction>(kEnableMouse);
        removeKeys_ = Resolve<PlainFunction>(kRemoveKeys);
        removeMouse_ = Resolve<PlainFunction>(kRemoveMouse);
        // The optional exports: looked up quietly.
        if (auto setPost = reinterpret_cast<SetPostFunction>(library_.Symbol(kSetPost))) setPost(post);
        // With no sources export, a hook that can install and enable reports kHookUnknownSource
        // instead of a source mask.
        sources_ = reinterpret_cast<SourcesFunction>(library_.Symbol(kSources));
    }
    ~LibraryHook() override {
        Detach();
        library_.Close();
    }

    bool Available() const override { return Sources() != kNoHookSource; }

    std::uint32_t Sources() const override {
        // One install and one enable function are enough; for example, only installMouse_ and
        // enableKeys_ still count as a usable hook.
        if (!(installKeys_ || installMouse_) || !(enableKeys_ || enableMouse_)) return kNoHookSource;
        return sources_ ? static_cast<std::uint32_t>(sources_()) : kHookUnknownSource;
    }

    void Attach(HookWindow window) override {
        if (installKeys_) installKeys_(window);
        if (installMouse_) installMouse_(window);
        // Only the first attach hooks the dialog and switches both hooks off, so capture starts
        // disabled until Enable(true); later attaches reinstall the hooks without touching their
        // switch.
        if (!attachedOnce_ && hookDialog_) hookDialog_(window);
        if (!attachedOnce_) Enable(false);
        attachedOnce_ = true;
        detached_ = false;
    }

    void Enable(bool on) override {
        if (enableKeys_) enableKeys_(on ? 1 : 0);
        if (enableMouse_) enableMouse_(on ? 1 : 0);
    }

    void Detach() override {
        // With no attach yet, or a second Detach with no attach since, there is nothing to remove,
        // so the destructor after an explicit Detach does not call the remove functions again.
        if (detached_ || !attachedOnce_) return;
        if (removeKeys_) removeKeys_();
        if (removeMouse_) removeMouse_();
        detached_ = true;
    }

private:
    template <class Function>
    Function Resolve(const char* name) {
        void* address = library_.Symbol(name);
        // A missing export logs the library's error text and yields a null pointer, which every
        // caller checks.
        if (!address) platform::log::Warning(std::string("the input hook has no ") + name + ": " + library_.Error());
        return reinterpret_cast<Function>(address);
    }

    platform::SharedLibrary library_;
    WindowFunction installKeys_ = nullptr, installMouse_ = nullptr, hookDialog_ = nullptr;
    SwitchFunction enableKeys_ = nullptr, enableMouse_ = nullptr;
    PlainFunction removeKeys_ = nullptr, removeMouse_ = nullptr;
    SourcesFunction sources_ = nullptr;
    bool attachedOnce_ = false;
    bool detached_ = false;
};

}  // namespace

// Always returns an object, even when the library failed to open; callers learn about the failure
// through Available.
std::unique_ptr<InputHook> LoadLibraryHook(const std::string& path, PostFunction post) {
    return std::make_unique<LibraryHook>(path, post);
}

}  // namespace macro

/*
 * Loads libxcb and libxcb-res with dlopen the first time each Get() is called, and binds every
 * listed function by name into that struct's table of function pointers. The result, a table or
 * null, is kept in a function-local static, so the load is tried only once per library.
 * Library::Connect then uses the bound pointers to open a connection and find the root window of
 * the screen the display names.
 */
#include "platform/xcb/xcb_library.h"

#include <dlfcn.h>

#include "platform/log/log.h"

namespace platform::xcb {

namespace {

// Casts the dlsym result to the member's own pointer type and returns false when the symbol is
// absent.
template <typename F>
bool Bind(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

}  // namespace

// Each listed name becomes "&& Bind(...)", so "true" followed by the list is one short-circuit
// chain that stops at the first missing symbol.
#define FENNIMO_XCB_BIND(name) && Bind(handle, #name, l.name)

const Library* Library::Get() {
    // The lambda runs once, and a failed load is cached as null too, so later calls do not retry.
    static const Library* const lib = []() -> const Library* {
        void* handle = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) {
            log::Warning(std::string("cannot load libxcb: ") + ::dlerror());
            return nullptr;
        }
        // Static, so the returned pointer outlives the lambda.
        static Library l;
        if (!(true FENNIMO_XCB_CORE_FUNCTIONS(FENNIMO_XCB_BIND))) {
            log::Warning("libxcb lacks a function the service needs");
            return nullptr;
        }
        return &l;
    }();
    return lib;
}

const ResLibrary* ResLibrary::Get() {
    static const ResLibrary* const lib = []() -> const ResLibrary* {
        // No warning here, unlike libxcb: a missing libxcb-res only yields null.
        void* handle = ::dlopen("libxcb-res.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        static ResLibrary l;
        // xcb_res_id is a data symbol, so Bind stores the address of the extension object itself.
        if (!(true FENNIMO_XCB_RES_FUNCTIONS(FENNIMO_XCB_BIND) && Bind(handle, "xcb_res_id", l.xcb_res_id)))
            return nullptr;
        return &l;
    }();
    return lib;
}

#undef FENNIMO_XCB_BIND

xcb_connection_t* Library::Connect(const std::string& display, xcb_window_t* root) const {
    int screen = 0;
    // xcb_connect sets `screen` to the screen number the display string names.
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    // A refused connection is still an object, in its error state.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    if (root != nullptr) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps the roots iterator `screen` times, stopping early if the screens run out; a number
        // past the last screen gives null.
        for (; screen > 0 && it.rem > 0; --screen) xcb_screen_next(&it);
        if (it.rem == 0) {
            xcb_disconnect(c);
            return nullptr;
        }
        *root = it.data->root;
    }
    return c;
}

}  // namespace platform::xcb

#pragma once
// libxcb and its X-Resource extension, loaded when a display is first used:
// a service without a display (or on Wayland without XWayland) never maps
// them. xcb rather than Xlib: it is the smaller library, keeps no per-display
// state beyond the connection, and a broken connection is a state to check,
// not a handler that ends the program.
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <string>

namespace platform::xcb {

// The calls of libxcb the service makes, under their own names.
#define FENNIMO_XCB_CORE_FUNCTIONS(F)                                                                               \
    F(xcb_connect)                                                                                                  \
    F(xcb_connection_has_error) F(xcb_disconnect) F(xcb_get_setup) F(xcb_setup_roots_iterator) F(xcb_screen_next)   \
    F(xcb_get_file_descriptor) F(xcb_flush) F(xcb_poll_for_event) F(xcb_request_check) F(xcb_get_extension_data)    \
    F(xcb_intern_atom) F(xcb_intern_atom_reply) F(xcb_change_window_attributes) F(xcb_get_property)                \
    F(xcb_get_property_reply) F(xcb_get_property_value) F(xcb_get_property_value_length)                          \
    F(xcb_change_pointer_control_checked)

// Those of libxcb-res: a window's client and its process.
#define FENNIMO_XCB_RES_FUNCTIONS(F)                                                                                \
    F(xcb_res_query_version)                                                                                        \
    F(xcb_res_query_version_reply) F(xcb_res_query_client_ids) F(xcb_res_query_client_ids_reply)                   \
    F(xcb_res_query_client_ids_ids_iterator) F(xcb_res_client_id_value_next) F(xcb_res_client_id_value_value)      \
    F(xcb_res_client_id_value_value_length)

#define FENNIMO_XCB_MEMBER(name) decltype(&::name) name = nullptr;

struct Library {
    FENNIMO_XCB_CORE_FUNCTIONS(FENNIMO_XCB_MEMBER)

    // The loaded library, or null (the reason said once on standard error)
    // when libxcb cannot be loaded.
    static const Library* Get();

    // A connection to `display`, or null when the
    // display cannot be reached. `root` receives the root window of the
    // display's default screen.
    xcb_connection_t* Connect(const std::string& display, xcb_window_t* root = nullptr) const;
};

struct ResLibrary {
    FENNIMO_XCB_RES_FUNCTIONS(FENNIMO_XCB_MEMBER)
    // The extension's key for xcb_get_extension_data.
    xcb_extension_t* xcb_res_id = nullptr;

    // Loaded with its first use; null when libxcb-res is missing.
    static const ResLibrary* Get();
};

#undef FENNIMO_XCB_MEMBER

}  // namespace platform::xcb

// A connection to the X server named by DISPLAY, through XCB: a server that
// goes away turns into failed calls, never into an ended process.
#pragma once
#include <xcb/xcb.h>

#include <cstdint>

namespace cvl::platform {

class XConnection {
public:
    // Connects when DISPLAY names a reachable server; ok() tells.
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const;
    xcb_connection_t* get() const { return conn_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_atom_t atom(const char* name) const;
    // Waits for the next event up to `ms` milliseconds; null on time-out,
    // error or when `wakeFd` (if not negative) becomes readable.
    xcb_generic_event_t* waitEvent(int ms, int wakeFd = -1) const;

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

}  // namespace cvl::platform

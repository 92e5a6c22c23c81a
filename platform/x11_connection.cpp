// Opening the X display and waiting for its events with a time limit.
#include "platform/x11_connection.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace cvl::platform {

XConnection::XConnection() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    int screenNumber = 0;
    // A server that is resetting (its last client just left) refuses the
    // connection for a moment: try again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (conn_) xcb_disconnect(conn_);
        conn_ = xcb_connect(name, &screenNumber);
        if (conn_ && !xcb_connection_has_error(conn_)) break;
    }
    if (!conn_ || xcb_connection_has_error(conn_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    if (it.rem) screen_ = it.data;
}

XConnection::~XConnection() {
    if (conn_) xcb_disconnect(conn_);
}

bool XConnection::ok() const { return conn_ && !xcb_connection_has_error(conn_) && screen_; }

xcb_atom_t XConnection::atom(const char* name) const {
    if (!ok()) return XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!r) return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

xcb_generic_event_t* XConnection::waitEvent(int ms, int wakeFd) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (ok()) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) return e;
        if (xcb_connection_has_error(conn_)) return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (ms >= 0 && left <= 0) return nullptr;
        pollfd fds[2] = {{xcb_get_file_descriptor(conn_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = poll(fds, wakeFd >= 0 ? 2 : 1, ms >= 0 ? int(left) : -1);
        if (n < 0 && errno == EINTR) continue;  // a signal for someone else
        if (n < 0) return nullptr;
        if (wakeFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) return nullptr;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Let XCB notice the closed connection.
            if (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) return e;
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace cvl::platform

// The clipboard: the X CLIPBOARD selection when a display is there, an
// in-process clipboard otherwise. The engine's bitmap is always kept here
// too, so a display that goes away leaves the last put readable.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/desktop.h"
#include "platform/x11_connection.h"

namespace cvl::platform {

namespace {
// How long a read waits for another program to answer.
constexpr int kAnswerMs = 2000;
constexpr const char* kBmpTarget = "image/bmp";
// Bitmaps larger than this are served in increments of this size.
constexpr uint64_t kIncrementBytes = 256 * 1024;
}  // namespace

class Clipboard {
public:
    Clipboard(BmpFraming fileOfDib, BmpFraming dibOfFile) : fileOfDib_(fileOfDib), dibOfFile_(dibOfFile) {}
    ~Clipboard() { stopServing(); }

    bool put(std::vector<uint8_t> dib) {
        stopServing();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            local_ = std::move(dib);
        }
        startServing();
        return true;
    }

    bool get(std::vector<uint8_t>& dib, bool* unreadable) {
        if (unreadable) *unreadable = false;
        XConnection x;
        if (!x.ok()) return copyLocal(dib);
        // While this process owns the selection its own copy is the answer;
        // the server says who owns it now, whatever the helper has seen yet.
        if (serving_.load() && selectionOwner(x) == window_.load()) return copyLocal(dib);
        return readSelection(x, dib, unreadable);
    }

    bool serving() const { return serving_.load(); }

private:
    static xcb_window_t selectionOwner(XConnection& x) {
        xcb_connection_t* c = x.get();
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x.atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        return owner;
    }

    bool copyLocal(std::vector<uint8_t>& dib) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (local_.empty()) return false;
        dib = local_;
        return true;
    }

    // Takes the selection on a connection of its own and serves it from a
    // helper thread until another client takes it or the display goes.
    void startServing() {
        if (!fileOfDib_) return;
        auto x = std::make_unique<XConnection>();
        if (!x->ok()) return;
        std::vector<uint8_t> file;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            file = fileOfDib_(local_.data(), local_.size());
        }
        if (file.empty()) return;
        xcb_connection_t* c = x->get();
        const xcb_window_t win = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, x->screen()->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t clipboard = x->atom("CLIPBOARD");
        xcb_set_selection_owner(c, win, clipboard, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const bool owned = r && r->owner == win;
        std::free(r);
        if (!owned || pipe(wake_) != 0) return;
        window_ = win;
        serving_ = true;
        job_ = std::make_unique<ServeJob>(ServeJob{this, std::move(x), win, clipboard, std::move(file)});
        if (pthread_create(&thread_, nullptr, &Clipboard::serveEntry, job_.get()) != 0) {
            job_.reset();
            serving_ = false;
            return;
        }
        running_ = true;
    }

    void stopServing() {
        if (running_) {
            const char b = 1;
            (void)!write(wake_[1], &b, 1);
            pthread_join(thread_, nullptr);
            running_ = false;
        }
        job_.reset();
        if (wake_[0] >= 0) close(wake_[0]), close(wake_[1]);
        wake_[0] = wake_[1] = -1;
        serving_ = false;
    }

    // What the helper thread serves (a plain thread, started by hand).
    struct ServeJob {
        Clipboard* self;
        std::unique_ptr<XConnection> x;
        xcb_window_t win;
        xcb_atom_t clipboard;
        std::vector<uint8_t> file;
    };
    static void* serveEntry(void* arg) {
        auto* job = static_cast<ServeJob*>(arg);
        job->self->serve(*job->x, job->win, job->clipboard, job->file);
        job->self->serving_ = false;
        return nullptr;
    }

    void serve(XConnection& x, xcb_window_t win, xcb_atom_t clipboard, const std::vector<uint8_t>& file) {
        xcb_connection_t* c = x.get();
        const xcb_atom_t targets = x.atom("TARGETS"), bmp = x.atom(kBmpTarget);
        const xcb_atom_t incr = x.atom("INCR");
        // Larger bitmaps go in increments, each well inside one request.
        const uint64_t chunk =
            std::min<uint64_t>(kIncrementBytes, uint64_t(xcb_get_maximum_request_length(c)) * 4 / 2);
        struct Transfer {
            xcb_window_t requestor;
            xcb_atom_t property;
            size_t offset;
        };
        std::vector<Transfer> transfers;
        while (x.ok()) {
            xcb_generic_event_t* e = x.waitEvent(-1, wake_[0]);
            if (!e) return;
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                std::free(e);
                return;
            }
            if (type == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                for (size_t i = 0; i < transfers.size(); ++i) {
                    Transfer& t = transfers[i];
                    if (p->window != t.requestor || p->atom != t.property || p->state != XCB_PROPERTY_DELETE)
                        continue;
                    // The requestor took the last piece: the next one (empty at the end).
                    const size_t n = size_t(std::min<uint64_t>(chunk, file.size() - t.offset));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, bmp, 8, uint32_t(n),
                                        file.data() + t.offset);
                    t.offset += n;
                    if (n == 0) transfers.erase(transfers.begin() + long(i));
                    xcb_flush(c);
                    break;
                }
            }
            if (type == XCB_SELECTION_REQUEST) {
                auto* q = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_atom_t property = q->property == XCB_ATOM_NONE ? q->target : q->property;
                if (q->selection != clipboard) {
                    property = XCB_ATOM_NONE;
                } else if (q->target == targets) {
                    const xcb_atom_t list[2] = {targets, bmp};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, q->requestor, property, XCB_ATOM_ATOM, 32, 2,
                                        list);
                } else if (q->target == bmp && file.size() <= chunk) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, q->requestor, property, bmp, 8,
                                        uint32_t(file.size()), file.data());
                } else if (q->target == bmp && file.size() <= 0xFFFFFFFFu && transfers.size() < 64) {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, q->requestor, XCB_CW_EVENT_MASK, &events);
                    const uint32_t total = uint32_t(file.size());
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, q->requestor, property, incr, 32, 1, &total);
                    transfers.push_back({q->requestor, property, 0});
                } else {
                    property = XCB_ATOM_NONE;
                }
                xcb_selection_notify_event_t n = {};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = q->time;
                n.requestor = q->requestor;
                n.selection = q->selection;
                n.target = q->target;
                n.property = property;
                xcb_send_event(c, 0, q->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c);
            }
            std::free(e);
        }
        (void)win;
    }

    // Asks the selection's owner for image/bmp and reads the answer, in
    // increments when the owner sends it so.
    bool readSelection(XConnection& x, std::vector<uint8_t>& dib, bool* unreadable) {
        xcb_connection_t* c = x.get();
        const xcb_atom_t clipboard = x.atom("CLIPBOARD"), bmp = x.atom(kBmpTarget);
        const xcb_atom_t prop = x.atom("CORVLIB_CLIP"), incr = x.atom("INCR");
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const bool hasOwner = r && r->owner != XCB_WINDOW_NONE;
        std::free(r);
        if (!hasOwner) return false;
        const xcb_window_t win = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, x.screen()->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_convert_selection(c, win, clipboard, bmp, prop, XCB_CURRENT_TIME);
        xcb_flush(c);
        bool answered = false, got = false;
        while (!answered) {
            xcb_generic_event_t* e = x.waitEvent(kAnswerMs);
            if (!e) return false;
            if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = true;
                got = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != XCB_ATOM_NONE;
            }
            std::free(e);
        }
        if (!got) return false;
        std::vector<uint8_t> bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (!readProperty(x, win, prop, bytes, &type)) return false;
        if (type == incr) {
            bytes.clear();
            for (;;) {
                xcb_generic_event_t* e = x.waitEvent(kAnswerMs);
                if (!e) return false;
                const bool fresh = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                   reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == prop &&
                                   reinterpret_cast<xcb_property_notify_event_t*>(e)->state ==
                                       XCB_PROPERTY_NEW_VALUE;
                std::free(e);
                if (!fresh) continue;
                std::vector<uint8_t> part;
                if (!readProperty(x, win, prop, part, &type)) return false;
                if (part.empty()) break;
                if (bytes.size() + part.size() > (size_t{1} << 31)) return false;
                bytes.insert(bytes.end(), part.begin(), part.end());
            }
        }
        // image/bmp carries a BMP file; a bare DIB is taken as it is.
        if (bytes.empty()) return false;
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
            dib = dibOfFile_ ? dibOfFile_(bytes.data(), bytes.size()) : std::vector<uint8_t>{};
            if (dib.empty() && unreadable) *unreadable = true;  // a file form that does not hold together
        } else {
            dib = std::move(bytes);
        }
        return !dib.empty();
    }

    static bool readProperty(XConnection& x, xcb_window_t win, xcb_atom_t prop, std::vector<uint8_t>& out,
                             xcb_atom_t* type) {
        xcb_connection_t* c = x.get();
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 1, win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff / 4), nullptr);
        if (!p) return false;
        *type = p->type;
        const int len = xcb_get_property_value_length(p);
        const uint8_t* v = static_cast<const uint8_t*>(xcb_get_property_value(p));
        if (len > 0) out.assign(v, v + len);
        std::free(p);
        xcb_flush(c);
        return true;
    }

    const BmpFraming fileOfDib_, dibOfFile_;
    std::mutex mutex_;
    std::vector<uint8_t> local_;
    std::atomic<bool> serving_{false};
    std::atomic<xcb_window_t> window_{XCB_WINDOW_NONE};
    pthread_t thread_{};
    bool running_ = false;
    std::unique_ptr<ServeJob> job_;
    int wake_[2] = {-1, -1};
};

void ClipboardDeleter::operator()(Clipboard* c) const { delete c; }

ClipboardHandle openClipboard(BmpFraming fileOfDib, BmpFraming dibOfFile) {
    return ClipboardHandle(new Clipboard(fileOfDib, dibOfFile));
}
bool clipboardPut(Clipboard& clip, std::vector<uint8_t> dib) { return clip.put(std::move(dib)); }
bool clipboardGet(Clipboard& clip, std::vector<uint8_t>& dib, bool* unreadable) {
    return clip.get(dib, unreadable);
}
bool clipboardServing(const Clipboard& clip) { return clip.serving(); }

}  // namespace cvl::platform

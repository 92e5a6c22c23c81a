// Pen tablets: a kernel event device read through libevdev, or the
// in-process device that hosts and tests feed. Both queue whole packets
// (one per report of the device) up to the queue size of the open context.
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/desktop.h"

namespace cvl::platform {

namespace {

// ---- The in-process device ----

struct VirtualDevice {
    std::mutex mutex;
    bool plugged = false;
    int32_t pressureMin = 0, pressureMax = 0;
    std::deque<TabletPacket> queue;
    int32_t queueSize = 0;  // of the open context (0: none open)
    uint64_t plugging = 0;  // grows on every plug and unplug
};

VirtualDevice& virtualDevice() {
    static VirtualDevice device;
    return device;
}

class VirtualTablet final : public Tablet {
public:
    VirtualTablet(int32_t min, int32_t max, uint64_t plugging) : min_(min), max_(max), plugging_(plugging) {}
    ~VirtualTablet() override {
        VirtualDevice& d = virtualDevice();
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.plugging == plugging_) {
            d.queueSize = 0;
            d.queue.clear();
        }
    }
    int32_t pressureMin() const override { return min_; }
    int32_t pressureMax() const override { return max_; }
    int32_t read(TabletPacket* out, int32_t max) override {
        VirtualDevice& d = virtualDevice();
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.plugging != plugging_) return 0;
        int32_t n = 0;
        while (n < max && !d.queue.empty()) {
            if (out) out[n] = d.queue.front();
            d.queue.pop_front();
            ++n;
        }
        return n;
    }
    bool lost() const override {
        VirtualDevice& d = virtualDevice();
        std::lock_guard<std::mutex> lock(d.mutex);
        return d.plugging != plugging_;
    }

private:
    int32_t min_, max_;
    uint64_t plugging_;
};

// ---- A kernel event device ----

class EvdevTablet final : public Tablet {
public:
    EvdevTablet(int fd, libevdev* dev, int32_t queueSize) : fd_(fd), dev_(dev), queueSize_(queueSize) {
        const input_absinfo* p = libevdev_get_abs_info(dev, ABS_PRESSURE);
        pmin_ = p->minimum;
        pmax_ = p->maximum;
        xa_ = *libevdev_get_abs_info(dev, ABS_X);
        ya_ = *libevdev_get_abs_info(dev, ABS_Y);
        screenSize(&screenW_, &screenH_);
        x_ = xa_.value, y_ = ya_.value, pressure_ = uint32_t(std::max(0, p->value));
    }
    ~EvdevTablet() override {
        libevdev_free(dev_);
        close(fd_);
    }
    int32_t pressureMin() const override { return pmin_; }
    int32_t pressureMax() const override { return pmax_; }
    bool lost() const override { return lost_; }

    int32_t read(TabletPacket* out, int32_t max) override {
        drain();
        int32_t n = 0;
        while (n < max && !queue_.empty()) {
            if (out) out[n] = queue_.front();
            queue_.pop_front();
            ++n;
        }
        return n;
    }

private:
    void drain() {
        if (lost_) return;
        input_event ev;
        unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            const int rc = libevdev_next_event(dev_, flags, &ev);
            if (rc == -EAGAIN) {
                if (flags == LIBEVDEV_READ_FLAG_SYNC) {
                    flags = LIBEVDEV_READ_FLAG_NORMAL;
                    continue;
                }
                return;
            }
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                flags = LIBEVDEV_READ_FLAG_SYNC;
            } else if (rc != LIBEVDEV_READ_STATUS_SUCCESS) {
                lost_ = true;  // unplugged (or the device failed): no more packets
                return;
            }
            take(ev);
        }
    }

    static int32_t scale(int32_t v, const input_absinfo& a, int32_t extent) {
        const int64_t range = int64_t{a.maximum} - a.minimum + 1;
        if (range <= 0) return 0;
        return int32_t((int64_t{v} - a.minimum) * extent / range);
    }

    void take(const input_event& ev) {
        if (ev.type == EV_ABS) {
            if (ev.code == ABS_X) x_ = ev.value;
            if (ev.code == ABS_Y) y_ = ev.value;
            if (ev.code == ABS_PRESSURE) pressure_ = uint32_t(std::max(0, ev.value));
        } else if (ev.type == EV_KEY) {
            if (ev.code == BTN_TOOL_PEN) pen_ = ev.value != 0;
            if (ev.code == BTN_TOOL_RUBBER) rubber_ = ev.value != 0;
        } else if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
            TabletPacket p;
            p.status = (pen_ || rubber_ ? 0 : kPacketOutOfProximity) | (rubber_ ? kPacketInvert : 0);
            p.x = scale(x_, xa_, screenW_);
            p.y = scale(y_, ya_, screenH_);
            p.pressure = pressure_;
            if (int32_t(queue_.size()) < queueSize_) queue_.push_back(p);
        }
    }

    int fd_;
    libevdev* dev_;
    int32_t queueSize_;
    int32_t pmin_ = 0, pmax_ = 0;
    input_absinfo xa_{}, ya_{};
    int32_t screenW_ = 0, screenH_ = 0;
    int32_t x_ = 0, y_ = 0;
    uint32_t pressure_ = 0;
    bool pen_ = false, rubber_ = false, lost_ = false;
    std::deque<TabletPacket> queue_;
};

bool isPen(libevdev* dev) {
    return libevdev_has_event_code(dev, EV_ABS, ABS_X) && libevdev_has_event_code(dev, EV_ABS, ABS_Y) &&
           libevdev_has_event_code(dev, EV_ABS, ABS_PRESSURE) &&
           libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_PEN);
}

std::unique_ptr<Tablet> openEventDevice(int32_t queueSize) {
    DIR* dir = opendir("/dev/input");
    if (!dir) return nullptr;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, "event", 5) == 0) names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const int fd = open(("/dev/input/" + n).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        libevdev* dev = nullptr;
        if (libevdev_new_from_fd(fd, &dev) == 0 && isPen(dev))
            return std::make_unique<EvdevTablet>(fd, dev, queueSize);
        if (dev) libevdev_free(dev);
        close(fd);
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Tablet> openTablet(int32_t queueSize) {
    VirtualDevice& d = virtualDevice();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.plugged) {
            d.queueSize = queueSize;
            d.queue.clear();
            return std::make_unique<VirtualTablet>(d.pressureMin, d.pressureMax, d.plugging);
        }
    }
    return openEventDevice(queueSize);
}

void virtualTabletPlug(int32_t pressureMin, int32_t pressureMax) {
    VirtualDevice& d = virtualDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.plugged = true;
    d.pressureMin = pressureMin;
    d.pressureMax = pressureMax;
    d.queue.clear();
    d.queueSize = 0;
    ++d.plugging;
}

void virtualTabletPush(const TabletPacket& packet) {
    VirtualDevice& d = virtualDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.plugged && int32_t(d.queue.size()) < d.queueSize) d.queue.push_back(packet);
}

void virtualTabletUnplug() {
    VirtualDevice& d = virtualDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.plugged = false;
    d.queue.clear();
    d.queueSize = 0;
    ++d.plugging;
}

}  // namespace cvl::platform

// A file that is replaced whole or not at all. The bytes go to a temporary
// file in the target's folder; commit() flushes them to the disk and renames
// the temporary over the target only when every write succeeded. Anything
// else (a failed write, a full disk, an early return, an exception) removes
// the temporary and leaves the file that was at the path byte for byte. A
// link is followed (the file it names is replaced); a path that names no
// regular file (a device, a pipe) is written in place.
//
//   cvl::platform::AtomicFile out(path);
//   if (!out) return 0;                       // folder missing or read-only
//   fwrite(..., out.get());                   // any stdio writes
//   return out.commit() ? 1 : 0;              // false: nothing replaced
#pragma once
#include <cstdio>
#include <string>

namespace cvl::platform {

class AtomicFile {
public:
    AtomicFile() = default;
    // Opens a fresh temporary next to `path` (null or empty: no file).
    explicit AtomicFile(const char* path) noexcept;
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // Flushes, syncs and closes the temporary, then renames it over the
    // target. False when any of that failed, or when a write had failed
    // before; the target is then untouched and the temporary gone.
    bool commit() noexcept;
    // Drops what was written: the temporary is removed, the target untouched.
    void abandon() noexcept;

private:
    void start(const char* path);
    FILE* file_ = nullptr;
    std::string target_, temp_;
};

}  // namespace cvl::platform

// Files replaced by rename once they are complete.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace cvl::platform {

AtomicFile::AtomicFile(const char* path) noexcept {
    try {
        start(path);
    } catch (...) {
        abandon();  // no memory for the names: no file, nothing touched
    }
}

void AtomicFile::start(const char* path) {
    if (!path || !*path) return;
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device, a pipe or the like cannot be replaced: it is written in
        // place, as it always was.
        file_ = std::fopen(path, "wb");
        return;
    }
    // A link is followed, so the file it names is replaced and the link kept.
    target_ = path;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    // The temporary lives in the target's folder so that the rename never
    // crosses a file system; mkstemp gives it a name no one else holds.
    std::string pattern = target_ + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    // A replaced file keeps the permissions a plain create would give it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, (stat(target_.c_str(), &st) == 0 ? st.st_mode : 0666 & ~mask) & 07777);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        unlink(pattern.c_str());
        return;
    }
    temp_ = std::move(pattern);
}

AtomicFile::~AtomicFile() { abandon(); }

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      target_(std::move(other.target_)),
      temp_(std::move(other.temp_)) {
    other.temp_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        abandon();
        file_ = std::exchange(other.file_, nullptr);
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        other.temp_.clear();
    }
    return *this;
}

bool AtomicFile::commit() noexcept {
    if (!file_) return false;
    FILE* f = std::exchange(file_, nullptr);
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (temp_.empty()) return std::fclose(f) == 0 && ok;  // written in place
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        unlink(temp_.c_str());
    } else {
        // The rename itself reaches the disk with the folder's entry (the
        // name is cut in place: nothing here may fail for want of memory).
        const size_t slash = target_.find_last_of('/');
        const char* folder = ".";
        if (slash == 0) {
            folder = "/";
        } else if (slash != std::string::npos) {
            target_[slash] = '\0';
            folder = target_.c_str();
        }
        const int dir = open(folder, O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    temp_.clear();
    return ok;
}

void AtomicFile::abandon() noexcept {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace cvl::platform

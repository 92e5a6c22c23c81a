// Writing beside the final name, then renaming.
#include "exchange/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace cvl {

bool AtomicFile::open(const char* path) {
    abandon();
    failed_ = false;
    if (!path || !*path) return false;
    path_ = path;
    const size_t slash = path_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    std::vector<char> temp(dir.size() + name.size() + 16);
    std::snprintf(temp.data(), temp.size(), "%s.%s.XXXXXX", dir.c_str(), name.c_str());
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // The mode an ordinary new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temp_ = temp.data();
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        close(fd);
        unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    return true;
}

bool AtomicFile::write(const void* data, size_t bytes) {
    if (!file_ || failed_) return false;
    if (bytes && std::fwrite(data, 1, bytes, file_) != bytes) failed_ = true;
    return !failed_;
}

bool AtomicFile::seek(int64_t position) {
    if (!file_ || failed_) return false;
    if (fseeko(file_, off_t(position), SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

bool AtomicFile::commit() {
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) && fsync(fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!ok) unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void AtomicFile::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool writeFileAtomically(const char* path, const void* data, size_t bytes) {
    AtomicFile f;
    return f.open(path) && f.write(data, bytes) && f.commit();
}

}  // namespace cvl

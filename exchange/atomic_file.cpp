// The exchange writers' file, kept on the engine's one temporary-file writer
// (platform::AtomicFile): beside the target, synced, renamed when complete.
#include "exchange/atomic_file.h"

namespace cvl {

bool AtomicFile::open(const char* path) {
    abandon();
    failed_ = false;
    if (!path || !*path) return false;
    file_ = platform::AtomicFile(path);
    return bool(file_);
}

bool AtomicFile::write(const void* data, size_t bytes) {
    if (!file_ || failed_) return false;
    if (bytes && std::fwrite(data, 1, bytes, file_.get()) != bytes) failed_ = true;
    return !failed_;
}

bool AtomicFile::seek(int64_t position) {
    if (!file_ || failed_) return false;
    if (fseeko(file_.get(), off_t(position), SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

bool AtomicFile::commit() {
    if (!file_) return false;
    if (failed_) {
        file_.abandon();
        return false;
    }
    return file_.commit();
}

void AtomicFile::abandon() { file_.abandon(); }

bool writeFileAtomically(const char* path, const void* data, size_t bytes) {
    AtomicFile f;
    return f.open(path) && f.write(data, bytes) && f.commit();
}

}  // namespace cvl

// A file written beside its final name and moved into place only when it is
// complete (through platform::AtomicFile), with positioned writes for the
// headers patched at the end: a failed or abandoned write leaves whatever file was there before
// untouched and no temporary file behind.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/atomic_file.h"

namespace cvl {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { abandon(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file in the folder of `path`.
    bool open(const char* path);
    FILE* file() const { return file_.get(); }
    bool write(const void* data, size_t bytes);
    // Seeks to an absolute position (for headers patched at the end).
    bool seek(int64_t position);
    // Flushes, closes and renames into place; false (and the temporary file
    // removed) when any write or the rename failed.
    bool commit();
    // Closes and removes the temporary file.
    void abandon();
    bool failed() const { return failed_; }

private:
    platform::AtomicFile file_;
    bool failed_ = false;
};

// Writes a whole block to `path` the same way.
bool writeFileAtomically(const char* path, const void* data, size_t bytes);

}  // namespace cvl

// Filter plug-ins found in a folder: the scan and the list of names it
// leaves for the host to take one by one.
#pragma once
#include <cstdint>

namespace cvl {

// Walks `folder` (and its subfolders, a few levels deep, not following
// links) for ".8bf" files, reads each file's plug-in property lists and
// adds one entry per plug-in (file, category, name) to the name list.
// Returns how many it added; 0 for a folder that cannot be read.
int32_t scanPlugins(const char* folder);
// The newest entry as "category :: name :: file" (at most 1023 bytes),
// taken off the list; the empty string when the list is empty.
const char* nextPluginName();

}  // namespace cvl

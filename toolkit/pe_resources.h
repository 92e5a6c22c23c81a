// A reader for the resources of Windows PE files (executables and DLLs,
// such as filter plug-ins), and for the plug-in property lists kept in them.
// Every offset and size read from the file is checked against the file's
// size before it is followed; a malformed file yields nothing, never a read
// outside the bytes given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cvl::tk::pe {

// The data of every resource whose type is the named type (compared without
// regard to case, e.g. "PIPL"), in directory order. Empty when the bytes are
// not a PE file, have no resource directory, or the type is absent.
std::vector<std::vector<uint8_t>> resourcesOfType(const uint8_t* file, size_t size, const char* typeName);

// The category ('catg') and name ('name') properties of a plug-in property
// list resource. False when the list is malformed or has neither.
bool pluginProperties(const std::vector<uint8_t>& list, std::string* category, std::string* name);

}  // namespace cvl::tk::pe

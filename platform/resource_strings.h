// Texts from resource libraries. A resource library is a shared library that
// exports
//
//   int32_t LoadResourceString(uint32_t id, char16_t* buffer, int32_t size);
//
// which copies at most size - 1 units of text id and a null into buffer and
// answers the units copied, 0 when it has no such text. A library that holds
// dialog templates exports LoadResourceTemplate of the same shape, whose text
// is the template. Libraries load only by absolute path (dynamic_library.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lx {

// The file that stands for a library the host's code names in its own way:
// "VexRes.dll" and "VexRes" become "libVexRes.so".
std::string libraryFileName(std::string_view name);

// Text id of the library at path, at most maxUnits - 1 units long; false
// when the library, its export or the text is missing.
bool loadLibraryString(const std::string& path, uint32_t id, int32_t maxUnits, std::u16string* out);

// The program's own resource library, from which loadResourceString reads.
// It stays loaded until another is set; an empty path sets none. False when
// the library cannot be loaded (none is set then).
bool setResourceLibrary(const std::string& path);
bool loadResourceString(uint32_t id, std::u16string* out);
// Template id of the program's resource library; false when it has none.
bool loadResourceTemplate(uint32_t id, std::u16string* out);

}  // namespace lx

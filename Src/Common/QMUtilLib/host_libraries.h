// The host's own libraries that this library reads texts from (the error-text
// library "VexRes.dll" and the utility module "VexUtil"). They stand in the
// folder of the module that holds this code (the program, or the link module
// it is linked into) as "libVexRes.so" and "libVexUtil.so", and load only from
// there, by absolute path.
#pragma once

#include <cstdint>
#include <string>

// The folder the host's libraries are looked for in.
std::string HostLibraryFolder();
// Sets another folder (tests); an empty one brings back the module's own.
void SetHostLibraryFolder(const std::string& folder);

// Text id, at most maxUnits - 1 units long, of the host library the host's
// code names library ("VexRes.dll"); false when the library or the text is
// missing.
bool LoadHostString(const char* library, uint32_t id, int32_t maxUnits, std::u16string* out);

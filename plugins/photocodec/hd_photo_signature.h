// Recognition of an HD Photo file by its first four bytes.
#pragma once

#include <cstdint>

// Sets *isHdPhoto to 1 and answers 0 when path begins like an HD Photo file;
// else sets it to 0 and answers -1, or -4 when the file cannot be opened.
// isHdPhoto may be null.
int32_t IsHdPhotoFile(const char* path, uint8_t* isHdPhoto);

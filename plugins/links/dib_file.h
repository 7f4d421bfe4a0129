// ".bmp" files as packed device-independent bitmaps in movable memory, and
// device bitmaps made of them.
//
//   file header  14 bytes: "BM", u32 file size, u32 0, u32 offset of the rows
//   DIB          the rest of the file: header, colour table and rows
//                (platform/dib_image.h)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi_objects.h"
#include "platform/global_memory.h"

constexpr size_t kBitmapFileHeader = 14;

// The file's DIB (all of the file after its 14-byte header); null unless the
// type is "BM", the info header is 12 or at least 16 bytes, and the declared
// file size, the info header, the offset of the rows and the rows themselves
// all lie within the file.
lx::HGLOBAL LoadDibFile(const char16_t* path);

// A device bitmap of a DIB with a 40- or 12-byte header; with a colour table
// the logical palette is built in memory from HostMemAlloc and given back
// with HostMemFree. The DIB is unlocked, and freed when no lock remains.
// Null when the DIB cannot be read.
lx::HBITMAP DibToBitmap(lx::HGLOBAL dib);

// REQUIRES: the DIB's header can be read.
// Colours of the table: the used-colour count when set, else 2, 16 or 256
// for 1, 4 or 8 bits, else 0.
uint32_t DibColorCount(const uint8_t* dib);
// Bytes of the colour table: four a colour, three after a 12-byte header.
size_t DibColorTableBytes(const uint8_t* dib);
// Bytes of one row: (bits x width x planes + 31) / 32 x 4.
size_t DibRowBytes(const uint8_t* dib);
// The rows: after the header and the colour table.
const uint8_t* DibBitsOf(const uint8_t* dib);
// The header's first word, its size.
uint32_t DibHeaderSize(const uint8_t* dib);

// One page of the hand-off file, as read for generation.
#pragma once

#include <cstdint>
#include <string>

struct HandoffItem {
  int32_t pageNumber = 0;     // within its item, from 1
  std::u16string stackTitle;  // the item's title
  int32_t pages = 0;          // of the item's document
  int32_t files = 0;          // page records of the item
  std::u16string pageTitle;
  std::u16string file;             // full path of the page's file
  std::u16string publishedPath;    // set by generation
  std::u16string folder;           // of the host's rendition; one name or empty
  std::u16string publishedFolder;  // the folder as published
  std::u16string type;
  std::u16string ocrApplication;
  int32_t dpi = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The blocks a GenericViewer delivers up to its end (a block of length 0).
// Header only: include it from test programs that link the engine.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "API/text_block.h"
#include "IMPORT/generic_viewer.h"

namespace lxtest {

struct ViewerBlocks {
  std::vector<std::string> blocks;
  std::vector<uint32_t> progress;  // of each block
  std::string text;                // the blocks end to end
};

// Every block read in blocks of bufferSize bytes; each is checked to fit
// and to carry a progress of at most 1000.
inline ViewerBlocks readViewerBlocks(GenericViewer& viewer, uint32_t bufferSize = GenericViewer::kBlockSize) {
  std::vector<char> buffer(bufferSize);
  TextBlock block;
  block.buffer = buffer.data();
  block.bufferSize = bufferSize;
  ViewerBlocks out;
  for (int guard = 0; guard < 100000; ++guard) {
    viewer.readBlock(&block);
    if (block.length == 0) break;
    EXPECT_LE(block.length, bufferSize);
    const uint32_t progress = block.progress;  // the record is packed
    EXPECT_LE(progress, 1000u);
    out.blocks.emplace_back(block.buffer, block.length);
    out.progress.push_back(progress);
    out.text += out.blocks.back();
  }
  return out;
}

inline std::vector<std::string> viewerBlocks(GenericViewer& viewer, uint32_t bufferSize = GenericViewer::kBlockSize) {
  return readViewerBlocks(viewer, bufferSize).blocks;
}

inline std::string viewerOutput(GenericViewer& viewer, uint32_t bufferSize = GenericViewer::kBlockSize) {
  return readViewerBlocks(viewer, bufferSize).text;
}

}  // namespace lxtest

/*
 * Runs the hit-mapping check on real files with a started engine, once with hits that must match
 * and once with a request whose text can't match, then compares two file conversion exports. The
 * check gets its folder and word from a string stream, and its report is compared as text.
 * Conversion output is compared between the two kinds of job record, then between a buffer and the
 * collect callback.
 */
#include "API/map_hits_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "support/engine_index.h"
#include "support/temp_dir.h"

namespace {

// Answers n, the number of bytes it appended; data has to be the std::string that was set as
// pOutputData.
int32_t collect(void* data, const char* bytes, int32_t n) {
  static_cast<std::string*>(data)->append(bytes, static_cast<size_t>(n));
  return n;
}

}  // namespace

TEST(MapHitsTest, EveryHitOfARealSearchReadsItsWordBack) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir docs;
  std::string longText;
  // Of the 3000 pieces, the 12 with i % 250 == 7 hold the word with a capital, and every 40th ends
  // in a newline and a form feed, so hits lie far into the file and beyond many breaks.
  for (int i = 0; i < 3000; ++i)
    longText += (i % 250 == 7 ? "Lantern " : "word-pair filler ") + std::string(i % 40 ? "" : "\n\f");
  docs.write("a.txt", "the lantern shone\nover the sea-lantern and a LANTERN\n");
  docs.write("b.txt", "no match here\n");
  docs.write("long.txt", longText + "lantern at the end\n");
  std::istringstream in(docs.path() + "\nlantern\n");
  std::ostringstream out;
  EXPECT_EQ(runMapHitsTest(in, out), 0);
  EXPECT_EQ(out.str(), "Testing hit mapping\nDirectory to index Word to search for Map Hits Test PASSED\n");
}

// The request and the file's first word are both 8 bytes long, so the 8 bytes read at offset 0 are
// "lanterns" and differ from "lantern*" in the last one.
TEST(MapHitsTest, AMismatchFails) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir docs;
  docs.write("a.txt", "lanterns of the harbour\n");
  // The search finds "lanterns" by its stem only when asked: a word that
  // the index holds but that differs from the file's bytes at the hit.
  std::istringstream in(docs.path() + "\nlantern*\n");
  std::ostringstream out;
  EXPECT_EQ(runMapHitsTest(in, out), -1);
  EXPECT_NE(out.str().find("Hit mismatch in " + docs.file("a.txt") + " at 0 -- lantern* != lanterns"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("Map Hits Test FAILED\n"), std::string::npos);
}

TEST(ConvertExports, OldRecordGivesTheSameBytesAsTheCurrentOne) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  lxtest::TempDir dir;
  const std::string doc = dir.write("doc.txt", "first line of text\nsecond {line} & more\n");
  // Word numbers counted from 1: first, line, of, text, second, line. So 2 and 6 are both "line".
  const int32_t hits[] = {2, 6};
  for (int32_t type : {202, 212, 226}) {
    // Different fill bytes keep two untouched buffers from comparing equal.
    std::vector<char> a(4096, 'x'), b(4096, 'y');
    OutputSpec output;
    output.outputFormat = type;
    output.outputBuffer = a.data();
    output.outputBufferLen = static_cast<int32_t>(a.size());
    output.beforeHit = "<<";
    output.afterHit = ">>";
    output.header = "HEAD";
    lxhFileConvertJob job;
    job.output = &output;
    job.inputFile = doc.c_str();
    job.hits = hits;
    job.hitCount = 2;
    // Starts as a value other than 0, so the success has to come from the call.
    int16_t r = 5;
    lxhsConvertFile2(&job, &r);
    ASSERT_EQ(r, 0) << type;

    lxhOldFileConvertJob old;
    old.inputFile = doc.c_str();
    old.outputBuffer = b.data();
    old.outputBufferLen = static_cast<int32_t>(b.size());
    old.outputFormat = type;
    old.beforeHit = "<<";
    old.afterHit = ">>";
    old.header = "HEAD";
    old.hits = hits;
    old.hitCount = 2;
    r = 5;
    _lxhsConvertFile(&old, &r);
    ASSERT_EQ(r, 0) << type;
    EXPECT_STREQ(a.data(), b.data()) << type;
    EXPECT_NE(std::string(a.data()).find("<<line>>"), std::string::npos) << a.data();
  }
  // A callback gets what the buffer got.
  std::vector<char> buffer(4096);
  std::string called;
  OutputSpec toBuffer, toCallback;
  toBuffer.outputBuffer = buffer.data();
  toBuffer.outputBufferLen = 4096;
  toCallback.pOutputFn = collect;
  toCallback.pOutputData = &called;
  for (OutputSpec* o : {&toBuffer, &toCallback}) {
    lxhFileConvertJob job;
    job.output = o;
    job.inputFile = doc.c_str();
    int16_t r = 5;
    lxhsConvertFile2(&job, &r);
    EXPECT_EQ(r, 0);
  }
  EXPECT_EQ(called, std::string(buffer.data()));
}

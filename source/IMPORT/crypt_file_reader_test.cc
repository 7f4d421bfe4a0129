/*
 * Checks that scrambled pages read back unchanged, first through ScrambledSource alone and then
 * through ImportFile with the built-in viewers registered. The first test scrambles a page in
 * memory and reads it back in chunks of several sizes. The file tests write scrambled and plain
 * pages to a temporary folder and compare what the importer makes of them.
 */
#include "IMPORT/crypt_file_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "support/builtin_viewers_once.h"
#include "support/temp_dir.h"

namespace {

// The byte that the scrambler turns into 0 at offset i of a page.
char byteScramblingToZero(size_t i) {
  const size_t n = std::strlen(ScrambledSource::kSignature);
  // The key is walked backwards: offset 0 uses the final 't', 116 % 17 = 14, so the byte returned
  // is 256 - 14 = 242, and 242 + 14 wraps to 0.
  const int shift = static_cast<unsigned char>(ScrambledSource::kSignature[n - 1 - i % n]) % 17;
  return static_cast<char>((256 - shift) & 0xFF);
}

TEST(ScrambledSourceTest, ReadsOfAnySizeGiveThePage) {
  std::string page = "<title>Quay</title><p>";
  for (int i = 0; i < 300; ++i) page += "tide" + std::to_string(i) + " ";
  // Letters whose scrambled form is 0 are read back too.
  page += byteScramblingToZero(page.size());
  // Sets the two bytes two offsets apart, so they meet different key letters. The second then ends
  // the page with a scrambled 0, which code taking the data for zero-terminated text would lose.
  page += "x";
  page += byteScramblingToZero(page.size());
  const std::string file = ScrambledSource::scramble(page);
  ASSERT_EQ(file.compare(0, 8, ScrambledSource::kSignature), 0);
  ASSERT_EQ(file.size(), page.size() + 8);
  EXPECT_EQ(file[8 + page.size() - 1], 0);
  // Against the engine's whole-text scrambler: the same bytes.
  XString whole(static_cast<int>(page.size()) + 1);
  // Only the first 50 characters are compared: they are plain ASCII, and a shift of at most 16
  // cannot turn them into 0, so they pass whole through zero-terminated text.
  shiftScramble(whole, page.substr(0, 50).c_str(), ScrambledSource::kSignature, false);
  EXPECT_EQ(std::string(whole.text(), 50), file.substr(8, 50));
  // Reads of 7 start at a different key letter each time, reads of 8 at the same one, and 4096 is
  // more than the page holds.
  for (int32_t size : {1, 7, 8, 100, 4096}) {
    InputSourceEx input;
    std::memcpy(input.setMemoryText(static_cast<uint32_t>(file.size())), file.data(), file.size());
    ScrambledSource scrambled(*input.record());
    lxhInputSource* view = scrambled.record();
    EXPECT_EQ(view->size, page.size());
    std::string got;
    std::vector<char> buffer(static_cast<size_t>(size));
    view->seek(view->data, 0);
    for (int32_t n; (n = view->read(view->data, buffer.data(), size)) > 0;)
      got.append(buffer.data(), static_cast<size_t>(n));
    EXPECT_EQ(got, page) << size;
    // A seek counts from the first byte after the signature.
    view->seek(view->data, 7);
    ASSERT_EQ(view->read(view->data, buffer.data(), 1), 1);
    EXPECT_EQ(buffer[0], page[7]);
  }
}

class ScrambledFileTest : public ::testing::Test {
 protected:
  void SetUp() override { lxtest::registerBuiltInViewersOnce(); }
  static std::vector<std::string> lines(const std::string& path, ImportFile& f) {
    EXPECT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
    std::vector<std::string> out;
    TextLine line;
    while (f.readBlock(&line) != -1) out.emplace_back(line.text, static_cast<size_t>(line.length));
    return out;
  }
  lxtest::TempDir dir_;
};

TEST_F(ScrambledFileTest, ReadsLikeThePlainPage) {
  std::string page =
      "<html><head><title>Harbour &amp; Quay</title><meta name=keywords content=tides></head>"
      "<body><h1>Moorings</h1><p>Ropes and <a href=\"knots.htm#bowline\">knots</a>.";
  for (int i = 0; i < 2000; ++i) page += " gull" + std::to_string(i);
  page += std::string(" crème ") + byteScramblingToZero(page.size() + 1) + " end</body></html>";
  const std::string plain = dir_.write("page.html", page);
  const std::string scrambled = dir_.write("page.dat", ScrambledSource::scramble(page));
  ImportFile a(nullptr), b(nullptr);
  const std::vector<std::string> plainLines = lines(plain, a);
  const std::vector<std::string> scrambledLines = lines(scrambled, b);
  EXPECT_GT(plainLines.size(), 3u);
  EXPECT_EQ(scrambledLines, plainLines);
  EXPECT_EQ(b.getTypeId(), CryptFileReader::kTypeId);
  EXPECT_STREQ(b.info().fileInfo.displayName, "Harbour & Quay");
  EXPECT_STREQ(a.info().fileInfo.displayName, "Harbour & Quay");
  // The size reported is that of the file, so the 8 signature bytes count.
  EXPECT_EQ(b.info().fileInfo.size, page.size() + 8);
}

TEST_F(ScrambledFileTest, TheSignatureAloneIsAnEmptyPageAndAPlainPageIsHtml) {
  const std::string empty = dir_.write("empty.dat", ScrambledSource::kSignature);
  ImportFile f(nullptr);
  const std::vector<std::string> got = lines(empty, f);
  EXPECT_EQ(f.getTypeId(), CryptFileReader::kTypeId);
  for (const std::string& line : got) EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << line;
  // Both files end in .dat, so the differing types come from what they hold, not from the
  // extension.
  const std::string plain = dir_.write("plain.dat", "<!DOCTYPE html><p>words");
  ImportFile p(nullptr);
  lines(plain, p);
  EXPECT_EQ(p.getTypeId(), HtmlReader::kTypeId);
}

}  // namespace

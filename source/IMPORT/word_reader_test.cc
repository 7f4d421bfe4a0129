#include "IMPORT/word_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "API/viewer_records.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/viewer_table.h"
#include "INDEX/field_name_table.h"
#include "INDEX/text_field_table.h"
#include "OBJECTS/message_channel.h"
#include "support/temp_dir.h"

namespace {

// Plain text ("*.wra").
ImportBase* makeText(MakeViewerParams* params) { return new ImportAnsi(new InputFromISource(params->source)); }

// Plain text that finds damage at its 600th block ("*.wrafail"): well past
// the first chunks, so that the failure is met while reading ahead.
class LateFailure : public ImportAnsi {
 public:
  using ImportAnsi::ImportAnsi;
  int readNextBlock() override {
    if (++blocks_ == 600) throw ImportFileException("late", "Damage in block 600");
    return ImportAnsi::readNextBlock();
  }

 private:
  int blocks_ = 0;
};
ImportBase* makeLateFailure(MakeViewerParams* params) { return new LateFailure(new InputFromISource(params->source)); }

// Plain text that posts a message while reading its 3rd and 300th blocks,
// and asks a question at its 301st ("*.wrapost").
class Poster : public ImportAnsi {
 public:
  using ImportAnsi::ImportAnsi;
  int readNextBlock() override {
    ++blocks_;
    if (blocks_ == 3 || blocks_ == 300) lx::internalChannel().post(("$I block " + std::to_string(blocks_)).c_str());
    if (blocks_ == 301) answer = lx::internalChannel().ask("Go on after block 301?");
    return ImportAnsi::readNextBlock();
  }
  static inline int32_t answer = -1;  // the question's answer

 private:
  int blocks_ = 0;
};
ImportBase* makePoster(MakeViewerParams* params) { return new Poster(new InputFromISource(params->source)); }

// Plain text whose reading pauses now and then, longer on the reading
// thread than on the thread that opened it ("*.wraslow"), so that the
// document passes between the two threads at ever other words.
class Pauser : public ImportAnsi {
 public:
  using ImportAnsi::ImportAnsi;
  int readNextBlock() override {
    ++blocks_;
    if (blocks_ % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(opener_ == std::this_thread::get_id() ? 50 : 700));
    return ImportAnsi::readNextBlock();
  }

 private:
  const std::thread::id opener_ = std::this_thread::get_id();
  int blocks_ = 0;
};
ImportBase* makePauser(MakeViewerParams* params) { return new Pauser(new InputFromISource(params->source)); }

void registerFormats() {
  static bool done = false;
  if (done) return;
  done = true;
  struct Format {
    const char* name;
    const char* patterns;
    lxhMakeImportFn make;
  };
  const Format formats[] = {{"Read Ahead Text", "*.wra\0", &makeText},
                            {"Read Ahead Late Failure", "*.wrafail\0", &makeLateFailure},
                            {"Read Ahead Poster", "*.wrapost\0", &makePoster},
                            {"Read Ahead Pauser", "*.wraslow\0", &makePauser}};
  for (const Format& f : formats) {
    ViewerInfo v;
    std::snprintf(v.name, sizeof v.name, "%s", f.name);
    v.flags = ViewerInfo::kMakesImport;
    v.namePatterns = f.patterns;
    v.namePatternScore = 100;
    v.makeImport = f.make;
    lxhRegisterViewer(&v);
  }
}

// One batch as the caller sees it.
struct SeenBatch {
  std::vector<std::string> texts;
  std::vector<uint32_t> numbers;
  int32_t perMille;
  uint32_t totalWords;
  bool operator==(const SeenBatch&) const = default;
};

// Lines of `perLine` words each ("w<n>"), `words` words in all.
std::string textOf(int words, int perLine) {
  std::string out;
  for (int i = 1; i <= words; ++i) out += "w" + std::to_string(i) + (i % perLine == 0 || i == words ? "\n" : " ");
  return out;
}

class WordReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { registerFormats(); }

  // The batches of readWords on this thread.
  static std::vector<SeenBatch> readHere(const std::string& path, const Alphabet& alphabet = Alphabet(),
                                         FieldTracker* fields = nullptr,
                                         const ImportSettings& settings = ImportSettings()) {
    ImportFile file(nullptr, settings);
    EXPECT_EQ(file.open(path.c_str()), 0);
    WordReader reader(&file, fields, &alphabet);
    std::vector<SeenBatch> out;
    while (WordBuf* words = reader.readWords()) {
      SeenBatch b{{}, {}, reader.progress(), reader.totalWords()};
      for (uint32_t i = 0; i < words->count(); ++i) {
        const WordBufEntry& e = words->getEntry(static_cast<int32_t>(i));
        b.texts.emplace_back(e.text, static_cast<size_t>(e.length));
        b.numbers.push_back(e.wordNumber);
      }
      out.push_back(b);
    }
    return out;
  }
  // Appends ahead's next batch to out; false at the end.
  static bool take(WordReadAhead& ahead, std::vector<SeenBatch>& out) {
    WordReadAhead::Batch batch;
    if (!ahead.next(batch)) return false;
    SeenBatch b{{}, {}, batch.perMille, batch.totalWords};
    for (uint32_t i = 0; i < batch.count; ++i) {
      const char* text = batch.textOf(i);
      EXPECT_EQ(text[batch.words[i].length], 0) << "terminated";
      b.texts.emplace_back(text, static_cast<size_t>(batch.words[i].length));
      b.numbers.push_back(batch.words[i].number);
    }
    out.push_back(b);
    return true;
  }
  // The batches of the same document read ahead; slow: the caller pauses
  // now and then, so that the reading fills every chunk and waits.
  static std::vector<SeenBatch> readAhead(WordReadAhead& ahead, const std::string& path, bool slow,
                                          const Alphabet& alphabet = Alphabet(), FieldTracker* fields = nullptr,
                                          const ImportSettings& settings = ImportSettings()) {
    ImportFile file(nullptr, settings);
    EXPECT_EQ(file.open(path.c_str()), 0);
    WordReader reader(&file, fields, &alphabet);
    std::vector<SeenBatch> out;
    EXPECT_TRUE(ahead.start(reader));
    while (take(ahead, out))
      if (slow && out.size() % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(reader.totalWords(), out.empty() ? 0u : out.back().totalWords);
    return out;
  }

  lxtest::TempDir dir_;
};

// Where the read-ahead's chunks end: the first (read by start()) after
// kFirstWords words, then chunk n of the thread after chunkWords(n) more.
int chunkEnd(uint32_t k) {
  uint32_t end = WordReadAhead::kFirstWords;
  for (uint32_t n = 0; n < k; ++n) end += WordReadAhead::chunkWords(n);
  return static_cast<int>(end);
}

// The batches come out exactly as readWords gives them, also where a
// document ends just as a chunk fills, while the chunks grow and once they
// are whole, and for documents of one chunk or none.
TEST_F(WordReadAheadTest, BatchesAreThoseOfTheWordReaderAtEveryChunkBoundary) {
  ASSERT_LT(WordReadAhead::chunkWords(0), WordReadAhead::kChunkWords);
  ASSERT_EQ(WordReadAhead::chunkWords(10), WordReadAhead::kChunkWords);
  struct Case {
    int words, perLine;
    bool slow;
  };
  const Case cases[] = {{0, 1, false},
                        {1, 1, false},
                        {chunkEnd(0) - 1, 1, false},
                        {chunkEnd(0), 1, false},
                        {chunkEnd(0) + 1, 1, false},
                        {chunkEnd(1), 1, false},
                        {chunkEnd(1) + 1, 1, false},
                        {chunkEnd(4), 8, false},
                        {chunkEnd(4) + 1, 8, false},
                        {chunkEnd(6), 1, false},
                        {5000, 7, false},
                        {40000, 13, false},
                        {40000, 1, true},
                        {chunkEnd(14), 1, true}};
  WordReadAhead ahead;  // one for every document, in turn
  for (const Case& c : cases) {
    const std::string path = dir_.write("doc.wra", textOf(c.words, c.perLine));
    const std::vector<SeenBatch> expected = readHere(path);
    ASSERT_EQ(expected.size(), static_cast<size_t>((c.words + c.perLine - 1) / c.perLine)) << c.words;
    EXPECT_EQ(readAhead(ahead, path, c.slow), expected) << c.words << " words, " << c.perLine << " a line";
  }
}

// The caller reads on itself whenever it has no words left and the thread
// is not reading (it waits for room or has not woken yet): the batches are
// the same however the document passes between the two, with pauses on
// either side, for documents short and long, one after the other.
TEST_F(WordReadAheadTest, BatchesAreTheSameWhicheverThreadReadsThem) {
  WordReadAhead ahead;
  const int sizes[] = {300, 700, 1500, 3000, 9000, 30000};
  for (int round = 0; round < 3; ++round)
    for (int words : sizes) {
      const std::string path = dir_.write("doc" + std::to_string(words) + ".wraslow", textOf(words, 3));
      const std::vector<SeenBatch> expected = readHere(path);
      ASSERT_EQ(expected.size(), static_cast<size_t>((words + 2) / 3));
      EXPECT_EQ(readAhead(ahead, path, round == 1), expected) << words << " words, round " << round;
    }
}

// Words the reader makes more of (hyphenation variants, field-qualified
// words) come out as it makes them too, also across chunks.
TEST_F(WordReadAheadTest, VariantsAndFieldWordsComeOutAsTheReaderMakesThem) {
  Alphabet hyphenating;
  for (int32_t option = 0; option <= 4 && hyphenating.hyphenMode() != 3; ++option) hyphenating.setHyphenOption(option);
  ASSERT_EQ(hyphenating.hyphenMode(), 3);
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += "Subject: word" + std::to_string(i) + " inter-\nnational body" + std::to_string(i) + "\n";
  const std::string path = dir_.write("mixed.wra", text);
  WordReadAhead ahead;
  for (int16_t hyphens : {int16_t{3}, int16_t{4}}) {
    ImportSettings settings;
    settings.hyphens = hyphens;
    for (bool withFields : {false, true}) {
      TextFieldTable table;
      TextFieldRow row;
      ASSERT_TRUE(TextFieldTable::parseLine("'Subject', 'Subject:', '$$$', 0, '', 0", row));
      if (withFields) table.add(row);
      FieldNameTable namesHere, namesAhead;
      TextFieldTable tableHere, tableAhead;
      tableHere.copy(table);
      tableAhead.copy(table);
      FieldTracker here(namesHere, tableHere, nullptr), there(namesAhead, tableAhead, nullptr);
      const std::vector<SeenBatch> expected = readHere(path, hyphenating, &here, settings);
      ASSERT_GE(expected.size(), 600u);
      bool qualified = false, joined = false;
      for (const SeenBatch& b : expected)
        for (const std::string& t : b.texts) {
          qualified = qualified || t.find('\x04') != std::string::npos;
          joined = joined || t == "international";
        }
      EXPECT_EQ(qualified, withFields);
      EXPECT_EQ(joined, hyphens == 4);
      EXPECT_EQ(readAhead(ahead, path, false, hyphenating, &there, settings), expected) << hyphens << " " << withFields;
    }
  }
}

// A failure met while reading ahead comes out of next() after every batch
// read before it, as the reader's own exception; the next document is read
// as usual.
TEST_F(WordReadAheadTest, AFailureWhileReadingAheadComesOutAfterTheBatchesBeforeIt) {
  const std::string text = textOf(3000, 2);
  const std::string good = dir_.write("good.wra", text);
  const std::string failing = dir_.write("bad.wrafail", text);
  const std::vector<SeenBatch> all = readHere(good);
  ASSERT_EQ(all.size(), 1500u);
  WordReadAhead ahead;
  for (bool slow : {false, true}) {
    ImportFile file(nullptr);
    ASSERT_EQ(file.open(failing.c_str()), 0);
    Alphabet alphabet;
    WordReader reader(&file, nullptr, &alphabet);
    ASSERT_TRUE(ahead.start(reader));
    std::vector<SeenBatch> got;
    std::string message;
    try {
      while (take(ahead, got))
        if (slow && got.size() % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ADD_FAILURE() << "no failure";
    } catch (const ImportFileException& e) {
      message = e.message();
    }
    EXPECT_EQ(message, "Damage in block 600");
    // Blocks 1 to 599 were read.
    ASSERT_EQ(got.size(), 599u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    EXPECT_EQ(readAhead(ahead, good, false), all);
  }
}

// A cancel leaves the document to its owner at once, whether the reading
// is under way, waiting for room, or not yet begun; the next document is
// read whole.
TEST_F(WordReadAheadTest, ACancelLetsGoOfTheDocument) {
  const std::string big = dir_.write("big.wra", textOf(60000, 5));
  const std::string small = dir_.write("small.wra", textOf(700, 3));
  const std::vector<SeenBatch> expected = readHere(small);
  WordReadAhead ahead;
  for (int taken : {0, 1, 2, 100, 2000}) {
    {
      auto file = std::make_unique<ImportFile>(nullptr);
      ASSERT_EQ(file->open(big.c_str()), 0);
      Alphabet alphabet;
      auto reader = std::make_unique<WordReader>(file.get(), nullptr, &alphabet);
      ASSERT_TRUE(ahead.start(*reader));
      std::vector<SeenBatch> got;
      for (int i = 0; i < taken; ++i) ASSERT_TRUE(take(ahead, got));
      if (taken == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // every chunk filled
      ahead.cancel();
      // The document is the caller's again: it can go at once.
      reader.reset();
      file.reset();
      WordReadAhead::Batch batch;
      EXPECT_FALSE(ahead.next(batch)) << taken;
      ahead.cancel();  // nothing to cancel
    }
    EXPECT_EQ(readAhead(ahead, small, false), expected) << taken;
  }
}

// What the reading posts or asks reaches the handlers on the caller's
// thread, just before the batch whose reading posted it; on the reading
// thread a held question answers no.
TEST_F(WordReadAheadTest, MessagesOfTheReadingArePassedOnByTheCaller) {
  struct Record {
    std::thread::id thread;
    size_t batchesTaken = 0;
    std::vector<std::pair<std::string, size_t>> seen;  // text, batches taken before it
    bool otherThread = false;
  };
  static Record record;
  record = Record{};
  record.thread = std::this_thread::get_id();
  MessageHandlers saved;
  lx::internalChannel().getHandlers(saved);
  MessageHandlers h = saved;
  h.info = [](void*, const char* text) {
    if (std::this_thread::get_id() != record.thread) record.otherThread = true;
    record.seen.emplace_back(text, record.batchesTaken);
  };
  h.question = [](void*, const char* text) -> int32_t {
    if (std::this_thread::get_id() != record.thread) record.otherThread = true;
    record.seen.emplace_back(text, record.batchesTaken);
    return 1;
  };
  lx::internalChannel().setHandlers(h);

  const std::string path = dir_.write("doc.wrapost", textOf(1000, 1));
  ImportFile file(nullptr);
  ASSERT_EQ(file.open(path.c_str()), 0);
  Alphabet alphabet;
  WordReader reader(&file, nullptr, &alphabet);
  WordReadAhead ahead;
  Poster::answer = -1;
  ASSERT_TRUE(ahead.start(reader));
  std::vector<SeenBatch> got;
  while (take(ahead, got)) record.batchesTaken = got.size();
  EXPECT_EQ(Poster::answer, 0);
  lx::internalChannel().setHandlers(saved);

  EXPECT_FALSE(record.otherThread);
  EXPECT_EQ(got.size(), 1000u);
  // Block n is read for batch n, which comes out after n - 1 batches.
  const std::vector<std::pair<std::string, size_t>> expected = {
      {"$I block 3", 2}, {"$I block 300", 299}, {"Go on after block 301?", 300}};
  EXPECT_EQ(record.seen, expected);
}

}  // namespace

namespace {

// A raw word as the scan reads it.
struct RawWord {
  std::string text;
  uint32_t number;
  int32_t fieldId;
  bool raw;
  bool operator==(const RawWord&) const = default;
};

class WordReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { registerFormats(); }

  // The raw words of the document, through the buffer or, inPlace, as lines
  // in place where they come so; placed counts the words that did.
  static std::vector<RawWord> rawWords(const std::string& path, bool inPlace, FieldTracker* fields,
                                       const ImportSettings& settings, uint32_t& total, int& placed) {
    ImportFile file(nullptr, settings);
    EXPECT_EQ(file.open(path.c_str()), 0);
    Alphabet alphabet;
    WordReader reader(&file, fields, &alphabet);
    std::vector<RawWord> out;
    placed = 0;
    for (;;) {
      bool raw = false;
      LineWords line;
      const WordBuf* words = inPlace ? reader.readUnmapped(raw, line) : reader.readUnmapped(raw);
      if (!words) break;
      if (line.count > 0) {
        EXPECT_TRUE(raw);
        EXPECT_EQ(words->count(), 0u);
      }
      for (int32_t i = 0; i < line.count; ++i) {
        EXPECT_GE(line.lengths[i], 1);
        out.push_back({std::string(line.text + line.offsets[i], static_cast<size_t>(line.lengths[i])),
                       line.firstNumber + static_cast<uint32_t>(i), 0, raw});
      }
      placed += line.count;
      for (uint32_t i = 0; i < words->count(); ++i) {
        const WordBufEntry& e = words->entries()[i];
        out.push_back({std::string(e.text, static_cast<size_t>(e.length)), e.wordNumber, e.fieldId, raw});
      }
    }
    total = reader.totalWords();
    return out;
  }

  lxtest::TempDir dir_;
};

}  // namespace

// Lines read in place give the scan the words the buffer gives: plain
// lines, a word cut by the line's width, lines with a field, lines ended by
// CR, hyphenation variants; only lines without fields come in place.
TEST_F(WordReaderTest, LinesInPlaceGiveTheWordsOfTheBuffer) {
  std::string text = textOf(500, 7);
  text += std::string(300, 'q') + " after a long word\n";
  for (int i = 0; i < 20; ++i) text += "Subject: topic" + std::to_string(i) + " inter-\nnational\r\n";
  text += "cr\rended\rlines\r" + textOf(150, 150);
  const std::string path = dir_.write("inplace.wra", text);
  for (int16_t hyphens : {int16_t{3}, int16_t{4}}) {
    ImportSettings settings;
    settings.hyphens = hyphens;
    for (bool withFields : {false, true}) {
      SCOPED_TRACE(std::to_string(hyphens) + (withFields ? " with fields" : ""));
      TextFieldTable table;
      TextFieldRow row;
      ASSERT_TRUE(TextFieldTable::parseLine("'Subject', 'Subject:', '$$$', 0, '', 0", row));
      if (withFields) table.add(row);
      FieldNameTable names[2];
      TextFieldTable tables[2];
      tables[0].copy(table);
      tables[1].copy(table);
      FieldTracker buffered(names[0], tables[0], nullptr), placedTracker(names[1], tables[1], nullptr);
      uint32_t totalBuffered = 0, totalPlaced = 0;
      int none = 0, placed = 0;
      const std::vector<RawWord> expected = rawWords(path, false, &buffered, settings, totalBuffered, none);
      const std::vector<RawWord> got = rawWords(path, true, &placedTracker, settings, totalPlaced, placed);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(totalPlaced, totalBuffered);
      bool fielded = false;
      for (const RawWord& w : expected) fielded = fielded || w.text.find('\x04') != std::string::npos;
      EXPECT_EQ(fielded, withFields);
      // Variants need the buffer; otherwise the plain lines come in place,
      // and never the lines that hold a field.
      if (hyphens == 4) {
        EXPECT_EQ(placed, 0);
      } else if (withFields) {
        EXPECT_GE(placed, 500);
        EXPECT_LT(placed, static_cast<int>(expected.size()));
      } else {
        EXPECT_EQ(placed, static_cast<int>(expected.size()));
      }
    }
  }
}

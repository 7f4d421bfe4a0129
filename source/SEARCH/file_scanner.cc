/*
 * Searches files directly against a parsed search tree, with no index involved. The constructor
 * turns each term that has text into a matcher and a key in a prefix table; run() then lists the
 * selected files in a work file, opens them one at a time and hands each plain file or container
 * item to scanDocument. There the words set documentId and hit positions in the tree's own nodes,
 * after which the tree is evaluated and a match goes to the searcher. The nodes, the one
 * ImportFile and the stop flag are shared by the whole scan, so documents are handled one after
 * another and each starts by clearing the nodes.
 */
#include "SEARCH/file_scanner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "IMPORT/container.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/word_reader.h"
#include "INDEX/doc_info.h"
#include "INDEX/text_field_table.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/file_spec.h"
#include "OBJECTS/state_stack.h"
#include "SEARCH/file_constraint.h"
#include "SEARCH/job_abort_checker.h"
#include "SEARCH/search_evaluation.h"
#include "SEARCH/search_term.h"
#include "SEARCH/search_tree.h"
#include "SEARCH/searcher.h"

namespace {

constexpr int32_t kBinarySkipped = 204;
constexpr int32_t kBlocksPerPoll = 500;

// Pushes "label path" (at most 256 characters) on the thread's state stack
// for the life of the object.
class StateLabel {
 public:
  StateLabel(const char* label, const char* path) {
    std::string text = std::string(label) + " " + (path ? path : "");
    if (text.size() > 256) text.resize(256);
    theStateStack().push(text.c_str());
  }
  ~StateLabel() { theStateStack().pop(); }
  // A copy would pop the stack twice for one push.
  StateLabel(const StateLabel&) = delete;
  StateLabel& operator=(const StateLabel&) = delete;
};

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The term's text as a matcher pattern: mapped, its quotes dropped, a field
// name turned into the scan's number for that field.
std::string termPattern(const char* text, const Alphabet& alphabet, FieldNameTable& fields) {
  XString fieldWord(1024);
  if (std::strchr(text, 0x04) != nullptr) {
    XString word(1024), name(256);
    splitFieldWord(text, word, name);
    // Two terms that name the same field share one number. The table later goes to the
    // FieldTracker too, so that words read from a document carry the same numbers as the patterns.
    int32_t id = fields.getId(name.text());
    if (id < 0) id = fields.add(name.text());
    makeFieldWord(fieldWord, word.text(), id);
    text = fieldWord.text();
  }
  XString mapped(1024);
  alphabet.mapRequestText(mapped, text);
  std::string p = mapped.text();
  // At most one quote goes from each end. The second emptiness test matters for a text that is a
  // lone quote: the first step has already emptied it.
  if (!p.empty() && p.front() == '"') p.erase(0, 1);
  if (!p.empty() && p.back() == '"') p.pop_back();
  return p;
}

}  // namespace

// The job, the searcher, the tree's nodes and the field table are held as pointers and must
// outlive the scanner.
FileScanner::FileScanner(Searcher* searcher, SearchTree& tree, lxhSearchJob* job, const Settings& settings)
    : job_(job),
      terms_(tree.terms()),
      root_(tree.root()),
      searcher_(searcher),
      termCount_(tree.termCount()),
      needsPositions_(tree.needsPositions != 0),
      fieldTable_(settings.fields) {
  const int32_t termCount = termCount_;
  const Alphabet& base = settings.alphabet ? *settings.alphabet : lx::defaultAlphabet();
  import_ = std::make_unique<ImportFile>(&base, settings.import);
  // The case and accent settings change this copy only, not the caller's alphabet. Terms are
  // mapped with the copy here and the WordReader gets it later, so both sides of a comparison are
  // folded alike.
  alphabet_ = base;
  alphabet_.setAccentFolding(!settings.accentSensitive);
  alphabet_.setUpperCase(false);
  alphabet_.setLowerCase(!settings.caseSensitive);
  debugLog("FileScanner::FileScanner...");
  // Every term starts as skipped and is released once its text is known. A skipped term has no
  // matcher, so skip_ must be tested before matchers_ is used.
  skip_.assign(static_cast<size_t>(termCount > 0 ? termCount : 0), 1);
  matchers_.resize(skip_.size());
  for (int32_t i = 0; i < termCount; ++i) {
    const char* text = terms_[i]->text();
    if (text == nullptr) continue;
    skip_[i] = 0;
    matchers_[i] = std::make_unique<WordMatcher>(settings.stemmingRules, settings.indexedWordLength);
    matchers_[i]->setPattern(termPattern(text, alphabet_, fieldNames_).c_str());
    XString first(1024);
    matchers_[i]->getFirstKey(first);
    // A range's words lie between its first and last key: they share only
    // the keys' common beginning.
    if (std::strcmp(matchers_[i]->pattern().text(), "*") == 0) {
      const char* last = matchers_[i]->lastKey().text();
      // With the keys "apple" and "apricot" the prefix becomes "ap", which every word between them
      // begins with. Adding the whole first key would lose "apply".
      int32_t common = 0;
      while (common < first.length() && first.text()[common] == last[common]) ++common;
      first.truncate(common);
    }
    // The term's index is stored with its key, so that a lookup can name the one term to test.
    prefixes_.add(first.text(), static_cast<uint16_t>(i));
  }
  prefixes_.build();
  if (debugLogIsActive()) {
    XString text(16000);
    prefixes_.dump(text);
    debugLogString("FileScanner matcher: \n", text.text());
  }
  ready_ = true;
  debugLog("FileScanner::FileScanner... Done");
}

FileScanner::~FileScanner() { removeListFile(); }

// Clearing the name makes a second call harmless: run() removes the file and the destructor calls
// this again.
void FileScanner::removeListFile() {
  if (!listFile_.empty()) std::remove(listFile_.c_str());
  listFile_.clear();
}

bool FileScanner::pollNow() {
  JobAbortChecker* checker = searcher_->abortChecker();
  if (checker == nullptr) return false;
  // Filling the call count makes the check below ask at once instead of waiting for the interval
  // to pass.
  checker->callCount = checker->pollInterval;
  // The flag is never reset. Once set, it also makes itemCallback pass over the remaining items of
  // a container.
  if (searcher_->checkAbort() != 0) stopped_ = true;
  return stopped_;
}

int32_t FileScanner::listFiles() {
  PrivateDirPath path(kFileListWork, 0);
  path.makeUnique();
  listFile_ = path.text();
  std::ofstream out(listFile_, std::ios::binary | std::ios::trunc);
  if (!out) {
    debugLogString("Unindexed search failed -- unable to write list of files to search ", listFile_.c_str());
    // The name is dropped so that removeListFile does not try to delete a file that was never
    // opened.
    listFile_.clear();
    return -1;
  }
  FileSpec spec(searcher_->abortChecker(), job_->filesToSearch);
  int32_t count = 0;
  int32_t bytes = 0;
  spec.listFiles(out, false, false, count, bytes);
  // Closing writes out what is still buffered, so a failure at that point also shows in the stream
  // state and gives -1. The name is kept then, and run() deletes the partial list.
  out.close();
  return out ? count : -1;
}

int FileScanner::run() {
  if (!ready_) return -1;
  const int32_t n = listFiles();
  if (n < 1) {
    removeListFile();
    return -1;
  }
  {
    // The inner block closes the list before it is removed, since some platforms refuse to delete
    // an open file.
    std::ifstream in(listFile_, std::ios::binary);
    if (!in) {
      removeListFile();
      return -1;
    }
    int32_t i = 0;
    std::string line;
    // The poll comes before the read, so a stop takes effect before another file is opened.
    while (!pollNow() && std::getline(in, line)) {
      const std::string path = trimmed(line);
      if (path.empty()) continue;
      ++i;
      ReportMessage message(lxhReportSearching);
      message.word1 = i;
      message.word2 = n;
      // The pointer is good only during sendMessage: path lives for one turn of the loop.
      message.word3 = reinterpret_cast<intptr_t>(path.c_str());
      message.word4 = 0;
      searcher_->sendMessage(message);
      scanFile(path.c_str());
    }
  }
  removeListFile();
  // A file that fails to open does not change the result, because scanFile logs the problem and
  // returns.
  return job_->abortState > 0 ? -1 : 0;
}

// self is the scanner that scanFile handed to forEach. The result is 0 even after a stop; later
// items then return at the first test.
int32_t FileScanner::itemCallback(void* self, ImportFile* file, ContainerItemInfo* item) {
  auto* scanner = static_cast<FileScanner*>(self);
  if (file == nullptr || scanner->stopped_) return 0;
  RetrDocInfo record;
  record.setFileInfo(file->info().fileInfo, file->importer() ? file->importer()->getTypeId() : 0);
  // The item's own name and size replace those set from the file information, so this must follow
  // setFileInfo.
  record.FileName.assign(item->info.name);
  record.FileSize = item->info.size;
  scanner->scanDocument(record, *file);
  return 0;
}

void FileScanner::scanFile(const char* path) {
  const StateLabel label("Searching file (unindexed search)", path);
  try {
    // A failed open is thrown as the same exception that an importer may raise, so both are logged
    // in one place and both reach the close below, which readies import_ for the next path.
    if (import_->open(path) != 0) throw ImportFileException(path, import_->errorText().text());
    if (ImportFromContainer::safeCast(import_->importer()) != nullptr) {
      CI items(import_.get(), path, &alphabet_);
      items.forEach(&FileScanner::itemCallback, this, 1, searcher_->abortChecker());
    } else {
      RetrDocInfo record;
      record.setFileInfo(import_->info().fileInfo, import_->importer() ? import_->importer()->getTypeId() : 0);
      if (record.FileName.isBlank()) record.FileName.assign(path);
      record.IndexedBy = DocInfo::kIndexedBy;
      scanDocument(record, *import_);
    }
  } catch (const ImportFileException& e) {
    XString line(1024);
    line.appendText("Problem searching file: ").appendText(path).appendChar(' ');
    line.appendText(e.message()).appendChar(' ').appendText(path);
    debugLog(line.text());
  }
  import_->close();
}

// Recurses to the left and loops to the right, so long right-hand chains cost no stack. A filter
// node ends the walk of its branch.
void FileScanner::testFileConditions(SearchNode* node, const RetrDocInfo& record) {
  while (node != nullptr) {
    if (node->kind == xnkXFILTER) {
      // The document being scanned always has number 1, so the set needs just the bits 0 and 1,
      // and bit 0 stays clear.
      node->documentSet.resize(2);
      node->documentSet.clearAll();
      if (node->fileConstraints != nullptr && node->fileConstraints->matchesDocument(record)) {
        node->documentId = 1;
        node->documentSet.set(1);
      } else {
        node->documentId = 0;
      }
      return;
    }
    testFileConditions(node->left, record);
    node = node->right;
  }
}

// A term of 0 or more tests that term alone; a negative one tests them all. With three terms, 2
// gives the range 2 to 3 and -1 gives 0 to 3. Callers must drop -2 (no key fits) beforehand. The
// loop does not end at a match, as one word may satisfy several terms.
void FileScanner::matchWord(const char* word, int term, int32_t position) {
  const int32_t from = term >= 0 ? term : 0;
  const int32_t to = term >= 0 ? term + 1 : termCount_;
  for (int32_t i = from; i < to; ++i) {
    if (skip_[i] || !matchers_[i]->matches(word)) continue;
    SearchNode* node = terms_[i];
    node->documentId = 1;
    if (node->hitList != nullptr) node->hitList->append(position);
  }
}

// Gives the special terms xfirstword and xlastword their positions. It has to run after the last
// block, when the number of words is known. Other terms leave at zero and are passed over.
void FileScanner::addEdgeWords(int32_t lastPosition) {
  for (int32_t i = 0; i < termCount_; ++i) {
    if (skip_[i]) continue;
    XString text(1024);
    alphabet_.mapRequestText(text, terms_[i]->text());
    text.trimAndUnquote();
    SearchNode* node = terms_[i];
    int32_t at = 0;
    if (text.compareNoCase("xlastword") == 0)
      at = lastPosition;
    else if (text.compareNoCase("xfirstword") == 0)
      at = 1;
    if (at < 1) continue;
    node->documentId = 1;
    if (node->hitList != nullptr) node->hitList->append(at);
  }
}

bool FileScanner::scanDocument(RetrDocInfo& record, ImportFile& file) {
  const StateLabel label("Searching document (unindexed search)", record.FileName.text());
  // Without this the previous document's matches would count for this one.
  for (int32_t i = 0; i < termCount_; ++i) {
    terms_[i]->documentId = 0;
    if (terms_[i]->hitList != nullptr) terms_[i]->hitList->clear();
  }
  // A binary document is judged without words: only its file conditions.
  if (file.isOpen() && file.info().viewer != nullptr && file.info().viewer->info().typeId == kBinarySkipped)
    file.close();
  testFileConditions(root_, record);
  // When the root itself is a file condition, the words cannot change the outcome and are not
  // read.
  if (root_ != nullptr && root_->kind != xnkXFILTER) {
    TextFieldTable fields;
    if (fieldTable_ != nullptr && fieldTable_->count() > 0) {
      // The selection depends on the file's name, so it is made on a copy and the shared table
      // stays whole for the next document.
      fields.copy(*fieldTable_);
      fields.selectForFile(record.FileName.text());
    }
    FieldTracker tracker(fieldNames_, fields, nullptr);
    WordReader reader(&file, &tracker, &alphabet_);
    int32_t counter = kBlocksPerPoll;
    char copy[WordBuf::kMaxMappedLength + 1];
    // Holds the integer form followed by the field part of copy and its NUL.
    char numeric[IntegerConstraint::kWordLength + sizeof copy];
    const uint8_t* map = reader.alphabet().characterMap();
    const bool numbersNeeded = prefixes_.hasRoot('!');
    // Per byte of a raw word: 0 maps to nothing (the next byte decides),
    // 1 may begin a term's key (a number too when ranges need numbers), 2
    // cannot.
    uint8_t starts[256];
    for (int b = 0; b < 256; ++b) {
      const uint8_t first = map[b];
      const bool digit = first >= '0' && first <= '9';
      // If a key begins with 'a' and the map turns 'A' into 'a', both bytes get 1. With no key
      // beginning with '7', that digit gets 2, unless a '!' key asks for numbers.
      starts[b] = first == 0 ? 0 : prefixes_.hasRoot(first) || (digit && numbersNeeded) ? 1 : 2;
    }
    // Decides for a word whose bytes all map to nothing.
    const uint8_t noStart = prefixes_.hasRoot(0) ? 1 : 2;
    // One word as the importer gave it (unmapped) or mapped.
    auto scanWord = [&](const char* text, int32_t length, uint32_t number, bool unmapped) {
      // The cut keeps every word within copy, whose extra byte is for the NUL.
      if (length > WordBuf::kMaxMappedLength) length = WordBuf::kMaxMappedLength;
      if (length <= 0) return;
      if (unmapped) {
        // Mapped only when its first letter could begin a term's key.
        uint8_t start = 0;
        for (int32_t i = 0; i < length && start == 0; ++i) start = starts[static_cast<uint8_t>(text[i])];
        if ((start == 0 ? noStart : start) != 1) return;
        length = reader.alphabet().mapWord(copy, length, text, length);
        if (length <= 0) return;
      } else {
        std::memcpy(copy, text, static_cast<size_t>(length));
        copy[length] = 0;
      }
      const int32_t position = static_cast<int32_t>(number);
      // -2 means that no key fits, which spares the matchers for words that cannot match.
      int term = prefixes_.lookup(copy, false);
      if (term != -2) matchWord(copy, term, position);
      // A number also in the integer form the indexer stores for it, so
      // that numeric ranges find here what they find in an index.
      if (copy[0] >= '0' && copy[0] <= '9') {
        // strtoull sets errno on failure but does not clear it, so an old ERANGE would reject a
        // good number.
        errno = 0;
        const unsigned long long value = std::strtoull(copy, nullptr, 10);
        // Only the numeric form is given up here; the word as text has already been matched above.
        if (errno == ERANGE || value > NumericConstraint::kLargest) return;
        int32_t n = IntegerConstraint::wordOf(static_cast<int32_t>(static_cast<uint32_t>(value)), numeric);
        // strtoull stopped at the field mark. Copying the mark and what follows behind the integer
        // form keeps a number tied to its field.
        if (const char* field = std::strchr(copy, 0x04)) {
          std::strcpy(numeric + n, field);
        }
        term = prefixes_.lookup(numeric, false);
        if (term != -2) matchWord(numeric, term, position);
      }
    };
    bool raw = false;
    LineWords line;
    for (const WordBuf* words = file.isOpen() ? reader.readUnmapped(raw, line) : nullptr; words != nullptr;
         words = reader.readUnmapped(raw, line)) {
      // A plain line's words are read where the line holds them; most
      // cannot begin a key by their first byte.
      const char* const text = line.text;
      const int16_t* const offsets = line.offsets;
      const int16_t* const lengths = line.lengths;
      for (int32_t w = 0, n = line.count; w < n; ++w) {
        const char* word = text + offsets[w];
        // Words of a line are numbered in sequence: with firstNumber 41, the word at w = 2 has
        // position 43.
        if (starts[static_cast<uint8_t>(*word)] != 2)
          scanWord(word, lengths[w], line.firstNumber + static_cast<uint32_t>(w), true);
      }
      const WordBufEntry* entries = words->entries();
      const uint32_t inBlock = words->count();
      for (uint32_t w = 0; w < inBlock; ++w) {
        const WordBufEntry& e = entries[w];
        // The table is indexed by unmapped bytes, so mapped words skip this test. Empty words do
        // too, as they have no first byte to look at; scanWord drops them.
        if (!raw || e.length <= 0 || starts[static_cast<uint8_t>(*e.text)] != 2)
          scanWord(e.text, e.length, e.wordNumber, raw);
      }
      // From 500, the counter reaches -1 after 501 blocks and the next block polls, so the caller
      // is asked once in 502 blocks.
      if (counter >= 0) {
        --counter;
      } else {
        counter = kBlocksPerPoll;
        if (pollNow()) return false;
      }
    }
    // At least 1 is passed, because addEdgeWords takes a lower position to mean that the term is
    // not an edge word.
    addEdgeWords(static_cast<int32_t>(reader.totalWords() < 1 ? 1 : reader.totalWords()));
  }
  hits_.clear();
  for (int32_t i = 0; i < termCount_; ++i) {
    // Positions were added in scanning order, so 3, 9, 14 becomes 14, 9, 3 before the evaluation.
    if (terms_[i]->hitList != nullptr) terms_[i]->hitList->reverse();
  }
  int32_t count = 0;
  // A plain yes or no first, without collecting hits; most of the work below is spared for a
  // document that fails.
  if (root_ == nullptr || !documentTest(root_, 1, nullptr)) return true;
  if (needsPositions_) {
    // A document that holds the right words can still fail here on where they stand.
    if (!evaluatePositions(root_, hits_, 1, count)) return true;
  } else {
    documentTest(root_, 1, &hits_);
    count = hits_.getCount();
  }
  XString title;
  file.getTitle(&title);
  record.Title.assign(title.text());
  record.hits.copy(hits_);
  record.HitCount = static_cast<uint32_t>(count);
  record.Score = static_cast<uint32_t>(count);
  // The result is false when the searcher does not accept the record; a document without a match
  // returned true above.
  return searcher_->writeFound(record) == 0;
}

#include "INDEX/indexer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "API/job_settings.h"
#include "API/lexhound_instance.h"
#include "API/lxh_api.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "API/user_options.h"
#include "API/viewer_records.h"
#include "IMPORT/generic_sources.h"
#include "IMPORT/generic_viewer.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/plain_text_import.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/word_reader.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_job.h"
#include "INDEX/ix_info.h"
#include "IO/cite_table.h"
#include "IO/key_search.h"
#include "IO/reference_list.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/os_util.h"
#include "SEARCH/file_constraint.h"
#include "SEARCH/search_term.h"
#include "SEARCH/word_matcher.h"
#include "tests/support/engine_index.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_container.h"

namespace {

void writeFileAt(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

ImportBase* makeText(MakeViewerParams* params) { return new ImportAnsi(new InputFromISource(params->source)); }

// A format whose reader refuses the document at once.
ImportBase* makeDamaged(MakeViewerParams* params) {
  throw ImportFileException(params->source->name, "Damaged test document");
}

// A format whose reader gives its first block of text, then finds damage.
class FailingText : public ImportAnsi {
 public:
  using ImportAnsi::ImportAnsi;
  int readNextBlock() override {
    if (++blocks_ > 1) throw ImportFileException("failing", "Damage after the first block");
    return ImportAnsi::readNextBlock();
  }

 private:
  int blocks_ = 0;
};
ImportBase* makeFailing(MakeViewerParams* params) { return new FailingText(new InputFromISource(params->source)); }

// The thread that runs the test's jobs, and whether the host was called on
// any other one.
std::thread::id testThread;
bool hostCalledElsewhere = false;
void checkThread() {
  if (std::this_thread::get_id() != testThread) hostCalledElsewhere = true;
}

// A format that finds damage at its 700th block, well after reading began;
// and one that posts a message while reading its 2000th block.
class LateFailingText : public ImportAnsi {
 public:
  using ImportAnsi::ImportAnsi;
  int readNextBlock() override {
    if (++blocks_ == 700) throw ImportFileException("late", "Damage at block 700");
    return ImportAnsi::readNextBlock();
  }

 private:
  int blocks_ = 0;
};
ImportBase* makeLateFailing(MakeViewerParams* params) {
  return new LateFailingText(new InputFromISource(params->source));
}
class PostingText : public ImportAnsi {
 public:
  using ImportAnsi::ImportAnsi;
  int readNextBlock() override {
    if (++blocks_ == 2000) lx::internalChannel().post("$I posted while reading block 2000");
    return ImportAnsi::readNextBlock();
  }

 private:
  int blocks_ = 0;
};
ImportBase* makePosting(MakeViewerParams* params) { return new PostingText(new InputFromISource(params->source)); }

// A test container ("LXBOX\n", then one item a line: name|flags|text).
std::vector<lxtest::ContainerItem> parseBox(const std::string& bytes) {
  std::vector<lxtest::ContainerItem> items;
  size_t p = bytes.find('\n') + 1;
  while (p < bytes.size()) {
    size_t end = bytes.find('\n', p);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(p, end - p);
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    items.push_back(
        {line.substr(0, a), static_cast<uint32_t>(std::stoul(line.substr(a + 1, b - a - 1))), line.substr(b + 1)});
    p = end + 1;
  }
  return items;
}

ViewerInfo importFormat(const char* name, const char* patterns, lxhMakeImportFn make, uint32_t flags = 0) {
  ViewerInfo v;
  std::snprintf(v.name, sizeof v.name, "%s", name);
  v.flags = ViewerInfo::kMakesImport | flags;
  v.namePatterns = patterns;
  v.namePatternScore = 100;
  v.makeImport = make;
  return v;
}

// Plain text through the engine's own text viewer (not the block reader).
void* makeViewerText(lxhInputSource* source) { return new AnsiFileParser(source, "Ansi", 202); }

// The test formats, registered once in the engine's table: text ("*.txt"),
// binary ("*.bin"), damaged ("*.dmg"), failing ("*.fail"), failing late
// ("*.late"), posting ("*.post"), the box, and the viewer's text ("*.log").
void registerText() {
  static bool done = false;
  if (done) return;
  done = true;
  ViewerInfo text = importFormat("Indexer Test Text", "*.txt\0", &makeText);
  lxhRegisterViewer(&text);
  ViewerInfo binary = importFormat("Indexer Test Binary", "*.bin\0", &makeText, ViewerInfo::kBinary);
  lxhRegisterViewer(&binary);
  ViewerInfo damaged = importFormat("Indexer Test Damaged", "*.dmg\0", &makeDamaged);
  lxhRegisterViewer(&damaged);
  ViewerInfo failing = importFormat("Indexer Test Failing", "*.fail\0", &makeFailing);
  lxhRegisterViewer(&failing);
  ViewerInfo late = importFormat("Indexer Test Failing Late", "*.late\0", &makeLateFailing);
  lxhRegisterViewer(&late);
  ViewerInfo posting = importFormat("Indexer Test Posting", "*.post\0", &makePosting);
  lxhRegisterViewer(&posting);
  static const uint8_t kSignature[] = {'L', 'X', 'B', 'O', 'X'};
  ViewerInfo box = lxtest::containerFormat<parseBox>("Indexer Test Box", 252, kSignature, 5);
  lxhRegisterViewer(&box);
  ViewerInfo viewer;
  std::snprintf(viewer.name, sizeof viewer.name, "%s", "Indexer Test Viewer Text");
  viewer.typeId = 253;
  GenericViewer::fillViewerInfo(&viewer);
  viewer.makeViewer = &makeViewerText;
  viewer.namePatterns = "*.log\0";
  viewer.namePatternScore = 100;
  lxhRegisterViewer(&viewer);
}

// Every message of a job, with the file it was about; answers 1001 with
// `answer` once, at the first poll after the `at`-th message `code`.
struct Messages {
  struct Seen {
    int32_t code;
    std::string fileName, fileType, info;
    int32_t wordCount = 0, bytesDone = 0, percentDone = 0;  // of the file being read
  };
  std::vector<Seen> seen;
  int32_t code = 0, at = 1, answer = 0;
  int count = 0;
  bool armed = false, answered = false;
  // At the first message `diskFullAt` the job finds its disk full, as its
  // own disk check does: overfull, and an immediate stop.
  CIndexJob* job = nullptr;
  int32_t diskFullAt = 0;
  int32_t dieAt = 0;  // the process ends at once at this message
  std::string about;  // when set, only messages `code` about this file count

  static int32_t callback(void* data, ReportMessage* m) {
    checkThread();
    auto* self = static_cast<Messages*>(data);
    Seen s{m->code, "", "", ""};
    if (m->code != lxhReportAbortQuery && m->word4 != 0) {
      const auto* info = reinterpret_cast<const IndexProgressInfo*>(m->word4);
      s.fileName = info->fileName ? info->fileName : "";
      s.fileType = info->fileType ? info->fileType : "";
      s.info = info->additionalInfo ? info->additionalInfo : "";
      s.wordCount = info->fileWordCount;
      s.bytesDone = info->fileBytesDone;
      s.percentDone = info->filePercentDone;
    }
    self->seen.push_back(s);
    if (m->code == self->dieAt) _exit(99);
    if (self->job && m->code == self->diskFullAt && !self->job->overfull) {
      self->job->overfull = 1;
      self->job->cancelFlag() = -2;
    }
    if (m->code == self->code && (self->about.empty() || s.fileName == self->about) && ++self->count == self->at)
      self->armed = true;
    if (m->code == lxhReportAbortQuery && self->armed && !self->answered) {
      self->answered = true;
      return self->answer;
    }
    return 0;
  }
  std::vector<int32_t> codes() const {
    std::vector<int32_t> out;
    for (const Seen& s : seen) out.push_back(s.code);
    return out;
  }
  int number(int32_t c) const {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [c](const Seen& s) { return s.code == c; }));
  }
};

// A document held in memory.
class TextSource : public GenericInputSource {
 public:
  // size: the size the source declares, when not the text's.
  TextSource(const FileInfo* info, std::string text, int* released, uint32_t size = 0)
      : GenericInputSource(info), text_(std::move(text)), released_(released), size_(size) {}
  ~TextSource() override { ++*released_; }
  int32_t read(void* buffer, int32_t count) override {
    checkThread();
    const int32_t left = static_cast<int32_t>(text_.size()) - position();
    const int32_t n = count < left ? count : left;
    if (n > 0) std::memcpy(buffer, text_.data() + position(), static_cast<size_t>(n));
    if (n > 0) seek(position() + n);
    return n < 0 ? 0 : n;
  }
  uint32_t getSize() const override { return size_ ? size_ : static_cast<uint32_t>(text_.size()); }

 private:
  std::string text_;
  int* released_;
  uint32_t size_;
};

// A data source of documents held in memory, each with a day of December
// 2026 as its date.
class MemorySource : public GenericDataSource {
 public:
  struct Doc {
    std::string name, text;
    int day;
    uint32_t declaredSize = 0;  // the size the document claims, when not its text's
  };
  std::vector<Doc> docs;
  int released = 0;  // documents released by the indexer
  int rewinds = 0;
  bool refuseRewind = false;

  int32_t getNextDoc(lxhInputSource* out) override {
    if (next_ >= docs.size()) return -1;
    const Doc& d = docs[next_++];
    FileInfo info;
    std::snprintf(info.name, sizeof info.name, "%s", d.name.c_str());
    info.size = d.declaredSize ? d.declaredSize : static_cast<uint32_t>(d.text.size());
    info.modified.year = 2026;
    info.modified.month = 12;
    info.modified.day = static_cast<uint8_t>(d.day);
    info.modified.hour = 10;
    (new TextSource(&info, d.text, &released, d.declaredSize))->makeInputSource(out);
    return 0;
  }
  int32_t rewind() override {
    ++rewinds;
    next_ = 0;
    return refuseRewind ? -1 : 0;
  }

 private:
  size_t next_ = 0;
};

class DocumentIndexingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerText();
    testThread = std::this_thread::get_id();
    hostCalledElsewhere = false;
    docs = dir.file("docs");
    index = dir.file("ix");
    ASSERT_EQ(createDirectory(docs.c_str()), 0);
    writeFileAt(docs + "/one.txt", "alpha beta gamma\n");
    writeFileAt(docs + "/two.txt", "beta delta\n");
  }

  struct Job {
    bool create = false;
    bool add = true;
    bool addFolder = true;
    bool subfolders = false;
    bool relativePaths = false;
    bool concurrent = false;
    Messages* messages = nullptr;
    DataSourceRecord* source = nullptr;
    std::string removeList;
    uint32_t wordLimit = 0;  // the job's last word position, when not the index's
  };
  int run(bool create) {
    Job j;
    j.create = create;
    return run(j);
  }
  int run(const Job& j) {
    lxhIndexJob record;
    snprintf(record.indexName, sizeof record.indexName, "%s", "Docs Index");
    snprintf(record.indexPath, sizeof record.indexPath, "%s", index.c_str());
    if (j.addFolder)
      snprintf(record.toAdd.dir, sizeof record.toAdd.dir, "%s%s", docs.c_str(), j.subfolders ? "<+>" : "");
    record.create = j.create ? 1 : 0;
    record.addToLibrary = 0;
    record.relativePaths = j.relativePaths ? 1 : 0;
    record.add = j.add ? 1 : 0;
    record.dataSource = j.source;
    record.allowConcurrentAccess = j.concurrent ? 1 : 0;
    if (!j.removeList.empty()) {
      record.removeListed = 1;
      snprintf(record.toRemoveListName, sizeof record.toRemoveListName, "%s", j.removeList.c_str());
    }
    if (j.messages) {
      record.pReportCallBack = &Messages::callback;
      record.pReportData = j.messages;
    }
    int r;
    {
      CIndexJob job(record, lx::indexerSettings());
      if (j.messages) j.messages->job = &job;
      if (j.wordLimit) job.wordPositionLimit = j.wordLimit;
      r = job.execute();
      const IndexProgressInfo& info = job.progress().info;
      indexed = info.docsIndexed;
      inaccessible = info.inaccessibleFiles;
      binary = info.binaryFiles;
      encrypted = info.encryptedFiles;
      cancelFlag = job.cancelFlag();
    }
    return r;
  }
  // A job that creates the index and adds the folder, its messages to m.
  int create(Messages& m) {
    Job j;
    j.create = true;
    j.messages = &m;
    return run(j);
  }
  // A job that also reads the documents of source (an object the record
  // deletes); the record is released after the run.
  int runWith(GenericDataSource* source, Job j) {
    DataSourceRecord record;
    source->makeDataSourceRecord(&record);
    j.source = &record;
    const int r = run(j);
    record.release(record.data);
    return r;
  }

  // "id:positions id:positions" of a word, newest first; "" when absent.
  std::string postings(const char* word) {
    TextDB db;
    if (db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen) != 0) return "open failed";
    return postings(db, word);
  }
  // The same from an index that is open.
  static std::string postings(TextDB& db, const char* word) {
    WordMatcher searchMatcher(nullptr, lx::searchSettings().indexedWordLength);  // as a search would
    KeySearch search(&db.keyFile(), nullptr, kkWord, searchMatcher);
    if (search.findFirst(word) == -1 || search.keyText().compare(word) != 0) return "";
    IOFile in(4096);
    in.attach(db.refs().file());
    RefReader reader;
    reader.attach(&in);
    reader.seek(static_cast<int32_t>(search.wordInfo().position));
    std::string out;
    for (int32_t id = reader.getId(); id != 0; id = reader.getId()) {
      CiteTable cites;
      reader.readList(cites);
      out += (out.empty() ? "" : " ") + std::to_string(id) + ":";
      bool first = true;
      for (int32_t v = cites.getFirst(); v != 0; v = cites.nextForward()) {
        out += (first ? "" : ",") + std::to_string(v);
        first = false;
      }
    }
    in.close();
    return out;
  }

  struct Record {
    std::string FileName;
    uint32_t WordCount;
    uint32_t CancelVer;
    uint32_t SubDocCt;
    bool aborted;
    bool read;
    uint32_t PathId;
    std::string ShortName;
  };
  Record record(uint32_t id) {
    DocInfo doc;
    TextDB db;
    db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen);
    const bool read = db.getDocInfo(id, doc, true) == 0;
    return {doc.FileName.text(), doc.WordCount, doc.CancelVer, doc.SubDocCt,
            doc.isAborted,       read,          doc.PathId,    doc.ShortName.text()};
  }
  // The id of the live document indexed under a name; 0 when none.
  uint32_t idOf(const std::string& name) {
    DocInfo doc;
    TextDB db;
    if (db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen) != 0) return 0;
    return db.getDocInfoByName(doc, name.c_str()) == 0 ? doc.DocId : 0;
  }
  uint32_t docCount() {
    TextDB db;
    if (db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen) != 0) return 0;
    return db.info().DocCount;
  }
  std::string indexLog() { return lxtest::readFile(index + "/INDEXLOG.DAT"); }

  lxtest::TempDir dir;
  std::string docs, index;
  int32_t indexed = 0, inaccessible = 0, binary = 0, encrypted = 0, cancelFlag = 0;
};

TEST_F(DocumentIndexingTest, WordsPositionsRecordsAndUpdates) {
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(indexed, 2);
  const bool oneFirst = record(1).FileName.find("one.txt") != std::string::npos;
  const uint32_t one = oneFirst ? 1 : 2, two = oneFirst ? 2 : 1;
  EXPECT_EQ(record(one).WordCount, 3u);
  EXPECT_EQ(record(two).WordCount, 2u);
  // "xfirstword" at 1 in both; the file-condition words at 1 too.
  EXPECT_EQ(postings("xfirstword"), "2:1 1:1");
  EXPECT_EQ(idOf(docs + "/one.txt"), one);  // the name keys
  EXPECT_EQ(idOf(docs + "/two.txt"), two);
  EXPECT_EQ(record(one).FileName, docs + "/one.txt");
  EXPECT_EQ(postings("alpha"), std::to_string(one) + ":1");
  EXPECT_EQ(postings("gamma"), std::to_string(one) + ":3");
  EXPECT_EQ(postings("delta"), std::to_string(two) + ":2");
  EXPECT_EQ(postings("xlastword"), two > one ? std::to_string(two) + ":2 " + std::to_string(one) + ":3"
                                             : std::to_string(one) + ":3 " + std::to_string(two) + ":2");
  EXPECT_NE(postings("!none.txt"), "");
  EXPECT_EQ(postings("!s00000011"), std::to_string(one) + ":1");  // 17 bytes

  // Unchanged files are skipped; a changed file gets a new id and its old
  // version is cancelled at the end.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);
  writeFileAt(docs + "/two.txt", "epsilon\n");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 1);
  EXPECT_EQ(postings("epsilon"), "3:1");
  EXPECT_NE(record(two).CancelVer, 0u);
  EXPECT_EQ(record(one).CancelVer, 0u);
  EXPECT_EQ(record(3).CancelVer, 0u);

  // The index's information lines tell of the update.
  IxInfo about;
  ASSERT_EQ(about.fill(nullptr, index.c_str()), 0);
  EXPECT_EQ(about.liveDocs, 2);
  XString line(512);
  about.getLine(line, 4);
  EXPECT_NE(std::string(line.text()).find("   Obsolete documents:      1"), std::string::npos) << line.text();
  about.getLine(line, 5);
  EXPECT_NE(std::string(line.text()).find("   Total documents:         3"), std::string::npos) << line.text();
}

TEST_F(DocumentIndexingTest, ContainerItemsAreDocumentsNamedByTheirItemPaths) {
  const std::string box = dir.write("docs/pack.lxb",
                                    "LXBOX\n"
                                    "a.txt|0|zebra quokka\n"
                                    "locked.txt|1|hidden words\n"
                                    "empty.txt|2|\n"
                                    "b.txt|0|yak zebra\n");
  Messages m;
  ASSERT_EQ(create(m), 0);
  // Two files, two items, and the encrypted item counted; the container's
  // own record is not a document read.
  EXPECT_EQ(indexed, 5);
  EXPECT_EQ(encrypted, 1);
  EXPECT_EQ(inaccessible, 0);

  const std::string itemA = box + ">0|a.txt", itemB = box + ">3|b.txt";
  const uint32_t a = idOf(itemA), b = idOf(itemB), container = idOf(box);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);  // the items first, then the container record
  EXPECT_EQ(container, b + 1);
  EXPECT_EQ(docCount(), 5u);  // two files, two items, the container
  EXPECT_EQ(record(a).FileName, itemA);
  EXPECT_EQ(record(b).FileName, itemB);
  EXPECT_EQ(record(container).FileName, box);
  EXPECT_EQ(record(container).SubDocCt, 2u);
  EXPECT_EQ(record(container).WordCount, 0u);
  EXPECT_EQ(idOf(box + ">1|locked.txt"), 0u);

  // The items' words with their own ids and positions.
  EXPECT_EQ(postings("quokka"), std::to_string(a) + ":2");
  EXPECT_EQ(postings("zebra"), std::to_string(b) + ":2 " + std::to_string(a) + ":1");
  EXPECT_EQ(postings("yak"), std::to_string(b) + ":1");
  EXPECT_EQ(postings("hidden"), "");
  const std::string last = postings("xlastword");
  EXPECT_NE(last.find(std::to_string(container) + ":1"), std::string::npos) << last;

  // The encrypted item: 3007, then 3014 with its type, and a log line.
  bool sawEncrypted = false;
  for (size_t i = 0; i < m.seen.size(); ++i) {
    if (m.seen[i].code != lxhReportFileEncrypted) continue;
    sawEncrypted = true;
    EXPECT_EQ(m.seen[i].fileName, box + ">1|locked.txt");
    EXPECT_EQ(m.seen[i].fileType, "(Encrypted)");
  }
  EXPECT_TRUE(sawEncrypted);
  EXPECT_NE(indexLog().find("Encrypted file not indexed: " + box + ">1|locked.txt in " + box + "\n"), std::string::npos)
      << indexLog();

  // Unchanged, the container is not read again.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);

  // Removing the container removes its items with it.
  const std::string list = dir.write("remove.lst", box + "\n");
  Job remove;
  remove.add = false;
  remove.removeList = list;
  ASSERT_EQ(run(remove), 0);
  EXPECT_NE(record(container).CancelVer, 0u);
  EXPECT_NE(record(a).CancelVer, 0u);
  EXPECT_NE(record(b).CancelVer, 0u);
  EXPECT_EQ(idOf(itemA), 0u);
  EXPECT_NE(idOf(docs + "/one.txt"), 0u);  // the plain files stay
  EXPECT_NE(idOf(docs + "/two.txt"), 0u);
}

TEST_F(DocumentIndexingTest, AContainerThatFailsPartWayIsReadAgainWhole) {
  const std::string box = dir.write("docs/broken.lxb",
                                    "LXBOX\n"
                                    "first.txt|0|walrus\n"
                                    "!throw|0|\n"
                                    "never.txt|0|narwhal\n");
  Messages m;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(inaccessible, 1);
  EXPECT_EQ(indexed, 3);  // the two files and the first item
  bool reported = false;
  for (const Messages::Seen& s : m.seen)
    if (s.code == lxhReportFileFailed && s.fileName == box) reported = s.info == "Box is damaged";
  EXPECT_TRUE(reported);
  EXPECT_NE(indexLog().find("File could not be accessed: " + box + " in " + dir.file("docs") +
                            "\n    Additional information: Box is damaged\n"),
            std::string::npos)
      << indexLog();

  // The item read before the failure goes with the container; the container
  // record is kept flagged aborted, without a name key.
  EXPECT_EQ(idOf(box + ">0|first.txt"), 0u);
  EXPECT_EQ(idOf(box), 0u);
  ASSERT_EQ(docCount(), 4u);
  uint32_t container = 0;
  for (uint32_t id = 1; id <= 4; ++id)
    if (record(id).FileName == box) container = id;
  ASSERT_GT(container, 1u);
  EXPECT_TRUE(record(container).aborted);
  EXPECT_EQ(record(container).SubDocCt, 1u);
  EXPECT_NE(record(container).CancelVer, 0u);
  EXPECT_EQ(record(container - 1).FileName, box + ">0|first.txt");
  EXPECT_NE(record(container - 1).CancelVer, 0u);
  EXPECT_EQ(postings("narwhal"), "");
  // The other files are indexed all the same.
  EXPECT_NE(idOf(docs + "/one.txt"), 0u);
  EXPECT_NE(idOf(docs + "/two.txt"), 0u);

  // The next update reads the container again instead of skipping it.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(inaccessible, 1);
  EXPECT_EQ(indexed, 1);
}

TEST_F(DocumentIndexingTest, ImportFailuresAreProblemFilesAndTheJobGoesOn) {
  const std::string damaged = dir.write("docs/bad.dmg", "anything");
  const std::string failing = dir.write("docs/late.fail", "ostrich emu\n");
  Messages m;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(inaccessible, 2);
  EXPECT_EQ(indexed, 2);
  EXPECT_NE(idOf(docs + "/one.txt"), 0u);
  EXPECT_NE(idOf(docs + "/two.txt"), 0u);
  EXPECT_EQ(idOf(damaged), 0u);
  EXPECT_EQ(idOf(failing), 0u);
  const std::string log = indexLog();
  EXPECT_NE(log.find("File could not be accessed: " + damaged + " in " + docs +
                     "\n    Additional information: Damaged test document\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("File could not be accessed: " + failing + " in " + docs +
                     "\n    Additional information: Damage after the first block\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(m.number(lxhReportFileFailed), 2);
  EXPECT_EQ(m.number(lxhReportFileDone), 2);

  // The file refused at once takes no id; the one that failed while being
  // read keeps its id with an aborted record, so its words lead nowhere.
  const uint32_t count = docCount();
  EXPECT_EQ(count, 3u);
  bool sawAborted = false;
  for (uint32_t id = 1; id <= count; ++id) {
    const Record r = record(id);
    if (r.FileName == failing) {
      sawAborted = true;
      EXPECT_TRUE(r.aborted);
    } else {
      EXPECT_FALSE(r.aborted) << r.FileName;
    }
    EXPECT_NE(r.FileName, damaged);
  }
  EXPECT_TRUE(sawAborted);
  // The summary tells of the failures; the index stays usable.
  const std::string history = lxtest::readFile(index + "/History.ix");
  const size_t summary = history.find("Indexing completed. ");
  ASSERT_NE(summary, std::string::npos) << history;
  EXPECT_LT(summary, history.find("   Docs indexed:       2"));
  EXPECT_LT(summary, history.find("   Inaccessible files: 2"));
  EXPECT_NE(postings("alpha"), "");

  // Problem files are tried again by the next update.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(inaccessible, 2);
  EXPECT_EQ(indexed, 0);
}

TEST_F(DocumentIndexingTest, DataSourceDocumentsAreIndexedAndUpdatedByNameAndDate) {
  ASSERT_EQ(run(true), 0);          // the folder's two files first
  auto* source = new MemorySource;  // the record's release deletes it
  source->docs = {{"/mem/notes/first.txt", "lynx ocelot", 1},
                  {"/mem/notes/broken.dmg", "unreadable", 1},
                  {"/mem/notes/second.txt", "ocelot puma", 1}};
  DataSourceRecord sourceRecord;
  source->makeDataSourceRecord(&sourceRecord);
  Messages m;
  Job j;
  j.addFolder = false;
  j.source = &sourceRecord;
  j.messages = &m;
  ASSERT_EQ(run(j), 0);
  j.messages = nullptr;
  EXPECT_EQ(indexed, 2);
  EXPECT_EQ(inaccessible, 1);      // the damaged one: a problem file, and the source goes on
  EXPECT_EQ(source->released, 3);  // every document handed back
  EXPECT_NE(indexLog().find("File could not be accessed: /mem/notes/broken.dmg in /mem/notes\n"
                            "    Additional information: Damaged test document\n"),
            std::string::npos)
      << indexLog();
  EXPECT_EQ(idOf("/mem/notes/broken.dmg"), 0u);
  const uint32_t first = idOf("/mem/notes/first.txt"), second = idOf("/mem/notes/second.txt");
  ASSERT_EQ(first, 3u);
  ASSERT_EQ(second, 4u);
  EXPECT_EQ(record(first).FileName, "/mem/notes/first.txt");
  EXPECT_EQ(postings("lynx"), "3:1");
  EXPECT_EQ(postings("ocelot"), "4:1 3:2");

  // The same names and dates are not read again; a new date is, and the
  // old version goes at the end.
  ASSERT_EQ(run(j), 0);
  EXPECT_EQ(indexed, 0);
  EXPECT_EQ(source->released, 6);
  source->docs[2] = {"/mem/notes/second.txt", "jaguar", 2};
  ASSERT_EQ(run(j), 0);
  EXPECT_EQ(indexed, 1);
  EXPECT_EQ(idOf("/mem/notes/second.txt"), 5u);
  EXPECT_NE(record(second).CancelVer, 0u);
  EXPECT_EQ(record(first).CancelVer, 0u);
  EXPECT_EQ(postings("jaguar"), "5:1");

  // A source that cannot be rewound gives nothing.
  source->refuseRewind = true;
  source->docs.push_back({"/mem/notes/third.txt", "serval", 3});
  const int rewinds = source->rewinds;
  ASSERT_EQ(run(j), 0);
  EXPECT_EQ(source->rewinds, rewinds + 1);
  EXPECT_EQ(indexed, 0);
  EXPECT_EQ(idOf("/mem/notes/third.txt"), 0u);
  sourceRecord.release(sourceRecord.data);
}

TEST_F(DocumentIndexingTest, ProgressMessagesEachFollowedByAPollButTheLast) {
  std::string many;
  for (int i = 0; i < 1200; ++i) many += "word" + std::to_string(i % 50) + " ";
  writeFileAt(docs + "/long.txt", many);
  Messages m;
  ASSERT_EQ(create(m), 0);
  const std::vector<int32_t> codes = m.codes();
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes.front(), lxhReportIndexBegin);
  EXPECT_EQ(codes.back(), lxhReportJobEnd);
  EXPECT_EQ(m.number(lxhReportJobEnd), 1);
  const std::set<int32_t> known = {
      lxhReportAbortQuery,       lxhReportJobEnd,        lxhReportIndexBegin,   lxhReportIndexEnd,
      lxhReportIndexCreated,     lxhReportFilesListed,   lxhReportFileBegin,    lxhReportFileProgress,
      lxhReportFileDone,         lxhReportFileFailed,    lxhReportFileBinary,   lxhReportMergeProgress,
      lxhReportCompressProgress, lxhReportFileEncrypted, lxhReportTrackWriting, lxhReportTrackWritten};
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_TRUE(known.count(codes[i])) << codes[i];
    if (codes[i] != lxhReportAbortQuery && codes[i] != lxhReportJobEnd) {
      ASSERT_LT(i + 1, codes.size());
      EXPECT_EQ(codes[i + 1], lxhReportAbortQuery) << "after " << codes[i] << " at " << i;
    }
  }
  // The steps in order: created, files checked, each document begun, read
  // and stored, the words stored, then 3002 just before 1003.
  auto first = [&](int32_t c) { return std::find(codes.begin(), codes.end(), c) - codes.begin(); };
  auto lastOf = [&](int32_t c) { return codes.rend() - std::find(codes.rbegin(), codes.rend(), c) - 1; };
  EXPECT_LT(first(lxhReportIndexCreated), first(lxhReportFilesListed));
  EXPECT_LT(lastOf(lxhReportFilesListed), first(lxhReportFileBegin));
  EXPECT_LT(lastOf(lxhReportFileDone), first(lxhReportTrackWriting));
  EXPECT_LT(first(lxhReportTrackWriting), first(lxhReportTrackWritten));
  EXPECT_EQ(codes[codes.size() - 3], lxhReportIndexEnd);
  EXPECT_EQ(m.number(lxhReportFileBegin), 3);
  EXPECT_EQ(m.number(lxhReportFileDone), 3);
  // Every stored document was begun (3007), read (3008) and stored (3009)
  // under its own name; the long one was read in several steps.
  std::string current;
  int readSteps = 0;
  for (const Messages::Seen& s : m.seen) {
    if (s.code == lxhReportFileBegin) {
      current = s.fileName;
      readSteps = 0;
    } else if (s.code == lxhReportFileProgress) {
      EXPECT_EQ(s.fileName, current);
      ++readSteps;
    } else if (s.code == lxhReportFileDone) {
      EXPECT_EQ(s.fileName, current);
      EXPECT_GE(readSteps, current == docs + "/long.txt" ? 2 : 1) << current;
    }
  }
}

TEST_F(DocumentIndexingTest, AnswersToTheAbortQuestion) {
  struct Case {
    int32_t answer, at;     // the answer, given after the first message `at`
    int documents, stored;  // 3007 and 3009 seen
    const char* summary;
  };
  const Case cases[] = {{0, lxhReportFileBegin, 2, 2, "Indexing completed. "},
                        {-1, lxhReportFileBegin, 1, 1, "Index job aborted (save)"},
                        {-2, lxhReportFileProgress, 1, 0, "Index job aborted (immediate)"}};
  for (const Case& c : cases) {
    lxtest::TempDir fresh;
    index = fresh.file("ix");
    Messages m;
    m.code = c.at;
    m.answer = c.answer;
    Job j;
    j.create = true;
    j.messages = &m;
    ASSERT_EQ(run(j), 0) << c.answer;
    EXPECT_EQ(cancelFlag, c.answer);
    EXPECT_EQ(m.number(lxhReportFileBegin), c.documents) << c.answer;
    EXPECT_EQ(m.number(lxhReportFileDone), c.stored) << c.answer;
    EXPECT_EQ(indexed, c.stored);
    EXPECT_EQ(m.number(lxhReportIndexEnd), 1);
    EXPECT_EQ(m.seen.back().code, lxhReportJobEnd);
    const std::string history = lxtest::readFile(index + "/History.ix");
    EXPECT_EQ(history.find("***** "), 0u);
    EXPECT_LT(history.find(c.summary), history.find("Actions:")) << history;
    std::string begun;
    for (const Messages::Seen& s : m.seen)
      if (s.code == lxhReportFileBegin) begun = s.fileName;
    if (c.answer == -2) {
      // Stopped inside the document: nothing is asked any more, its record
      // is flagged aborted, its words lead nowhere, and the next update
      // reads it again.
      size_t answeredAt = 0;
      for (size_t i = 0; i < m.seen.size(); ++i)
        if (m.seen[i].code == lxhReportFileProgress) {
          answeredAt = i + 1;
          break;
        }
      for (size_t i = answeredAt + 1; i < m.seen.size(); ++i) EXPECT_NE(m.seen[i].code, lxhReportAbortQuery) << i;
      ASSERT_EQ(docCount(), 1u);
      EXPECT_TRUE(record(1).aborted);
      EXPECT_EQ(idOf(begun), 0u);
      ASSERT_EQ(run(false), 0);
      EXPECT_EQ(indexed, 2);
      EXPECT_NE(idOf(begun), 0u);
    } else if (c.answer == -1) {
      // The document begun is finished and searchable; the other is left
      // for the next update.
      EXPECT_EQ(docCount(), 1u);
      EXPECT_EQ(idOf(begun), 1u);
      EXPECT_EQ(postings("beta"), "1:" + std::string(begun.find("one.txt") != std::string::npos ? "2" : "1"));
      ASSERT_EQ(run(false), 0);
      EXPECT_EQ(indexed, 1);
    } else {
      EXPECT_EQ(docCount(), 2u);
    }
  }
}

TEST_F(DocumentIndexingTest, NumberWordsAndWordLength) {
  writeFileAt(docs + "/n.txt", "year 2005 end\n");
  const bool savedNumbers = userOptions().indexNumbers;
  const int32_t savedLength = userOptions().maxWordLength;
  const std::string numeric = IntegerConstraint(2005).word().text();
  for (bool numbers : {true, false}) {
    lxtest::TempDir fresh;
    index = fresh.file("ix");
    userOptions().indexNumbers = numbers;
    ASSERT_EQ(run(true), 0);
    const uint32_t id = idOf(docs + "/n.txt");
    ASSERT_NE(id, 0u);
    const std::string at2 = std::to_string(id) + ":2";
    // As written and in its integer form, once each; or not at all.
    EXPECT_EQ(postings("2005"), numbers ? at2 : "");
    EXPECT_EQ(postings(numeric.c_str()), numbers ? at2 : "");
    EXPECT_EQ(postings("end"), std::to_string(id) + ":3");  // positions go on past the number
  }

  // A number the integer word cannot hold gets none: it is not taken for the
  // small number its low 32 bits make.
  writeFileAt(docs + "/n.txt", "4294967296 3000000000 4294967295 99999999999999999999999 0042nd\n");
  {
    lxtest::TempDir fresh;
    index = fresh.file("ix");
    userOptions().indexNumbers = true;
    ASSERT_EQ(run(true), 0);
    const std::string id = std::to_string(idOf(docs + "/n.txt"));
    auto integerWord = [](uint32_t n) {
      char word[16];
      std::snprintf(word, sizeof word, "!i%08x", n);
      return std::string(word);
    };
    EXPECT_EQ(postings(integerWord(0).c_str()), "");
    EXPECT_EQ(postings(integerWord(3000000000u).c_str()), id + ":2");
    EXPECT_EQ(postings(integerWord(4294967295u).c_str()), id + ":3");
    EXPECT_EQ(postings("4294967296"), id + ":1");  // as written it is still found
    EXPECT_EQ(postings(integerWord(42).c_str()), id + ":5");  // the digits a word starts with
  }
  userOptions().indexNumbers = savedNumbers;

  // Long words are cut to the maximum length: above 128 it is 127, below
  // 4 it is 4.
  writeFileAt(docs + "/n.txt", std::string(200, 'q') + "\n");
  struct Case {
    int32_t option;
    size_t kept;
  };
  for (const Case& c : {Case{200, 127}, Case{128, 128}, Case{2, 4}, Case{6, 6}}) {
    lxtest::TempDir fresh;
    index = fresh.file("ix");
    userOptions().maxWordLength = c.option;
    ASSERT_EQ(run(true), 0);
    const uint32_t id = idOf(docs + "/n.txt");
    EXPECT_EQ(postings(std::string(c.kept, 'q').c_str()), std::to_string(id) + ":1") << c.option;
    EXPECT_EQ(postings(std::string(c.kept + 1, 'q').c_str()), "") << c.option;
  }
  userOptions().maxWordLength = savedLength;
}

TEST_F(DocumentIndexingTest, BinaryFilesAreSkippedWhenAsked) {
  const std::string bin = dir.write("docs/data.bin", "zzbinary payload\n");
  const int16_t saved = userOptions().binaryFiles;
  for (int16_t option : {int16_t{3}, int16_t{0}}) {
    lxtest::TempDir fresh;
    index = fresh.file("ix");
    userOptions().binaryFiles = option;
    Messages m;
    Job j;
    j.create = true;
    j.messages = &m;
    ASSERT_EQ(run(j), 0);
    if (option == 3) {
      // Counted as indexed and as binary, 3011 and a log line, no record.
      EXPECT_EQ(indexed, 3);
      EXPECT_EQ(binary, 1);
      EXPECT_EQ(m.number(lxhReportFileBinary), 1);
      EXPECT_EQ(m.number(lxhReportFileDone), 2);
      EXPECT_EQ(docCount(), 2u);
      EXPECT_EQ(idOf(bin), 0u);
      EXPECT_EQ(postings("zzbinary"), "");
      EXPECT_NE(indexLog().find("Binary file not indexed:    " + bin + " in " + docs + "\n"), std::string::npos)
          << indexLog();
    } else {
      EXPECT_EQ(binary, 0);
      EXPECT_EQ(m.number(lxhReportFileBinary), 0);
      EXPECT_EQ(docCount(), 3u);
      EXPECT_EQ(postings("zzbinary"), std::to_string(idOf(bin)) + ":1");
    }
  }
  userOptions().binaryFiles = saved;
}

// The engine set up (over a text field table), so that indexes made here
// can be searched through the engine's search job.
class EngineIndexingTest : public DocumentIndexingTest {
 protected:
  void SetUp() override {
    DocumentIndexingTest::SetUp();
    home_.write("FIELDS.DAT", fieldTable());
    std::snprintf(init_.WorkDir, sizeof init_.WorkDir, "%s", work_.path().c_str());
    std::snprintf(init_.HomeDir, sizeof init_.HomeDir, "%s", home_.path().c_str());
    // Set-up reads the engine's options; the other tests here run with
    // the ones they had.
    savedOptions_.copyFrom(userOptions());
    savedGlobals_ = lx::optionGlobals();
    int16_t r = 7;
    lxhsDoInit(&init_, &r);
    ASSERT_EQ(r, 0);
    ASSERT_NE(LexhoundInstance::current(), nullptr);
  }
  void TearDown() override {
    while (LexhoundInstance::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
    lx::setHomeDirectory(nullptr);
    lx::setPrivateDirectory(nullptr);
    userOptions().copyFrom(savedOptions_);
    lx::optionGlobals() = savedGlobals_;
  }
  virtual std::string fieldTable() const {
    return "Lexhound Text Field Table\n'Subject', 'Subject:', '$$$', 0, '*.txt', 0\n";
  }
  // The files a search of the index finds, in name order; the job's result
  // and file count too.
  std::vector<std::string> found(const std::string& request, const std::string& conditions = "",
                                 int16_t* result = nullptr, int32_t* fileCount = nullptr) {
    const lxtest::FoundDocuments search = lxtest::searchIndex(index, request, conditions, 10);
    if (result) *result = search.result;
    if (fileCount) *fileCount = search.fileCount;
    std::vector<std::string> names;
    for (const RetrievedFile& f : search.documents) names.push_back(f.fileName);
    std::sort(names.begin(), names.end());
    return names;
  }
  lxtest::TempDir work_, home_;
  lxhInitInfo init_;
  UserOptions savedOptions_;
  lx::OptionGlobals savedGlobals_;
};

// Each document gets its own rows of the text field table: the rows whose
// patterns match its name, with the rows past their block limit dropped for
// that document alone.
class FieldTableIndexingTest : public EngineIndexingTest {
 protected:
  std::string fieldTable() const override {
    return "Lexhound Text Field Table\n"
           "'Subject', 'Subject:', '$$$', 1, '*.txt', 0\n"
           "'Topic', 'Topic:', '$$$', 0, '*.msg', 0\n";
  }
};

TEST_F(FieldTableIndexingTest, EveryDocumentHasItsOwnRowsOfTheTable) {
  // Long enough for many text blocks, so that the Subject row's block
  // limit is passed in each of them.
  std::string filler;
  for (int i = 0; i < 3000; ++i) filler += "filler words on a line " + std::to_string(i) + "\n";
  writeFileAt(docs + "/a.txt", "Subject: apple\n" + filler);
  writeFileAt(docs + "/b.txt", "Subject: pear\n" + filler);
  writeFileAt(docs + "/c.txt", "Topic: plum\n");
  writeFileAt(docs + "/d.msg", "Subject: kiwi\nTopic: fig\n");
  ASSERT_EQ(run(true), 0);
  int32_t subject = -1, topic = -1;
  {
    TextDB db;
    ASSERT_EQ(db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen), 0);
    subject = db.info().fields.getId("Subject");
    topic = db.info().fields.getId("Topic");
  }
  ASSERT_GT(subject, 0);
  ASSERT_GT(topic, 0);
  XString key;
  for (const char* word : {"apple", "pear"}) {
    const std::string name = docs + (std::strcmp(word, "apple") == 0 ? "/a.txt" : "/b.txt");
    makeFieldWord(key, word, subject);
    EXPECT_EQ(postings(key.text()), std::to_string(idOf(name)) + ":2") << word;
  }
  // The Topic row is for *.msg files, the Subject row for *.txt files.
  EXPECT_EQ(postings("plum"), std::to_string(idOf(docs + "/c.txt")) + ":2");
  makeFieldWord(key, "fig", topic);
  EXPECT_EQ(postings(key.text()), std::to_string(idOf(docs + "/d.msg")) + ":4");
  EXPECT_EQ(postings("kiwi"), std::to_string(idOf(docs + "/d.msg")) + ":2");
}

// Words inside a field are stored field-qualified: the word, byte 4, the
// field's number in lower-case hexadecimal, exactly as a field search
// builds its key.
TEST_F(EngineIndexingTest, FieldWordsCarryTheFieldNumberInHex) {
  writeFileAt(docs + "/mail.txt", "Subject: pear 2005\nbody pear\n");
  userOptions().indexNumbers = true;
  ASSERT_EQ(run(true), 0);
  const uint32_t id = idOf(docs + "/mail.txt");
  ASSERT_NE(id, 0u);
  int32_t field = -1;
  {
    TextDB db;
    ASSERT_EQ(db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen), 0);
    field = db.info().fields.getId("Subject");
  }
  ASSERT_GT(field, 0);
  XString key;
  makeFieldWord(key, "pear", field);
  EXPECT_EQ(postings(key.text()), std::to_string(id) + ":2");
  EXPECT_EQ(postings("pear"), std::to_string(id) + ":5");  // a field's words only in their qualified form
  // A number in a field: as written and in its integer form, both with the
  // field part.
  makeFieldWord(key, "2005", field);
  EXPECT_EQ(postings(key.text()), std::to_string(id) + ":3");
  makeFieldWord(key, IntegerConstraint(2005).word().text(), field);
  EXPECT_EQ(postings(key.text()), std::to_string(id) + ":3");
  makeFieldWord(key, "body", field);
  EXPECT_EQ(postings(key.text()), "");
}

TEST_F(DocumentIndexingTest, NamesThatWouldForgeWorkFileLinesAreProblemFiles) {
  dir.write("docs/forged\r\n01-01-2001 00:00:00 1  0 x.txt", "x");
  dir.write("docs/edge.txt ", "x");
  Messages m;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(indexed, 2);
  EXPECT_EQ(inaccessible, 2);
  EXPECT_EQ(docCount(), 2u);
  const std::string log = indexLog();
  EXPECT_NE(log.find("File could not be accessed: " + docs + "/forged\\r\\n01-01-2001 00:00:00 1  0 x.txt in " + docs +
                     "\n    Additional information: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("File could not be accessed: \"" + docs + "/edge.txt \" in " + docs + "\n"), std::string::npos)
      << log;
  EXPECT_EQ(m.number(lxhReportFileFailed), 2);
  // No work file is left behind, and none ever held the names.
  for (const char* work : {"/CNCL.TMP", "/TOINDEX.TMP", "/FILELIST.TMP"})
    EXPECT_LT(fileSize((index + work).c_str()), 0) << work;
}

TEST_F(DocumentIndexingTest, NamesThatDifferOnlyInCaseAreTwoDocuments) {
  // Each twin holds a word of its own; every update must find all four as
  // they were, none twice and none dropped.
  const std::vector<std::pair<std::string, std::string>> twins = {{"Report.txt", "capitalname"},
                                                                  {"report.txt", "smallname"},
                                                                  {"Docs/x.txt", "capitalfolder"},
                                                                  {"docs/x.txt", "smallfolder"}};
  lxtest::TempDir tree;
  docs = tree.path();
  for (const auto& [name, word] : twins) tree.write(name, word + "\n");
  Job j;
  j.subfolders = true;
  for (int update = 0; update < 3; ++update) {
    j.create = update == 0;
    ASSERT_EQ(run(j), 0);
    EXPECT_EQ(indexed, update == 0 ? 4 : 0) << "update " << update;
    std::set<uint32_t> ids;
    for (const auto& [name, word] : twins) {
      const uint32_t id = idOf(docs + "/" + name);
      ASSERT_NE(id, 0u) << name << ", update " << update;
      ids.insert(id);
      EXPECT_EQ(record(id).FileName, docs + "/" + name);
      EXPECT_EQ(postings(word.c_str()), std::to_string(id) + ":1") << name;
    }
    EXPECT_EQ(ids.size(), twins.size());
  }
  EXPECT_EQ(docCount(), 4u);
  // The two folders have folder ids of their own.
  EXPECT_NE(record(idOf(docs + "/Docs/x.txt")).PathId, record(idOf(docs + "/docs/x.txt")).PathId);
}

TEST_F(DocumentIndexingTest, AnIndexMadeBeforeNamesWereExactKeepsItsLowerCaseKeys) {
  Job j;
  j.create = true;
  j.add = false;
  ASSERT_EQ(run(j), 0);
  IndexInfo header;
  ASSERT_EQ(header.read((index + "/INDEX_I.IX").c_str()), 0);
  ASSERT_EQ(header.ExactNames, 1);
  header.ExactNames = 0;  // as the header of an index made before
  ASSERT_EQ(header.write((index + "/INDEX_I.IX").c_str()), 0);
  writeFileAt(docs + "/Three.TXT", "zeta\n");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 3);
  // Its keys are lower-cased: a name in other case finds the document, and
  // the next update finds every file unchanged.
  const uint32_t three = idOf(docs + "/Three.TXT");
  ASSERT_NE(three, 0u);
  EXPECT_EQ(idOf(docs + "/three.txt"), three);
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);
  ASSERT_EQ(header.read((index + "/INDEX_I.IX").c_str()), 0);
  EXPECT_EQ(header.ExactNames, 0);
}

TEST_F(DocumentIndexingTest, AFileWhoseNameHoldsAGreaterThanSignIsAFile) {
  writeFileAt(docs + "/a>b.txt", "omega\n");
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(indexed, 3);
  const uint32_t id = idOf(docs + "/a>b.txt");
  ASSERT_NE(id, 0u);
  const Record r = record(id);
  EXPECT_EQ(r.FileName, docs + "/a>b.txt");
  EXPECT_EQ(r.ShortName, "a>b.txt");
  EXPECT_EQ(r.PathId, record(idOf(docs + "/one.txt")).PathId);  // the folder of its neighbours
  EXPECT_EQ(postings("omega"), std::to_string(id) + ":1");
  // Its file-condition words name the file, as those of any file do.
  StringList words(512);
  DocInfo doc;
  doc.FileName = (docs + "/a>b.txt").c_str();
  makeFileConstraintWords(doc, words);
  ASSERT_GE(words.count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(postings(words.at(i)), std::to_string(id) + ":1") << words.at(i);
  EXPECT_STREQ(words.at(1), "!na>b.txt");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);
}

TEST_F(DocumentIndexingTest, AnImmediateStopCancelsOnlyOldVersionsThatWereReplaced) {
  writeFileAt(docs + "/three.txt", "gamma zeta\n");
  ASSERT_EQ(run(true), 0);
  const std::vector<std::string> names = {"one.txt", "three.txt", "two.txt"};  // the order they are read in
  std::vector<uint32_t> old;
  for (const std::string& n : names) old.push_back(idOf(docs + "/" + n));
  // All three change; the update stops at once after the first is stored.
  writeFileAt(docs + "/one.txt", "alpha changed once more\n");
  writeFileAt(docs + "/three.txt", "gamma zeta changed\n");
  writeFileAt(docs + "/two.txt", "beta delta changed again\n");
  Messages m;
  m.code = lxhReportFileDone;
  m.answer = -2;
  Job j;
  j.messages = &m;
  ASSERT_EQ(run(j), 0);
  EXPECT_EQ(cancelFlag, -2);
  EXPECT_EQ(indexed, 1);
  const uint32_t fresh = idOf(docs + "/one.txt");
  EXPECT_GT(fresh, old[2]);
  EXPECT_NE(record(old[0]).CancelVer, 0u);  // replaced
  // The two not read again keep their old versions, words and all.
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(record(old[i]).CancelVer, 0u) << names[i];
    EXPECT_EQ(idOf(docs + "/" + names[i]), old[i]) << names[i];
  }
  EXPECT_EQ(postings("zeta"), std::to_string(old[1]) + ":2");
  // The next update reads them and only then lets their old versions go.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 2);
  for (int i = 1; i < 3; ++i) {
    EXPECT_NE(record(old[i]).CancelVer, 0u) << names[i];
    EXPECT_GT(idOf(docs + "/" + names[i]), fresh) << names[i];
  }
}

TEST_F(DocumentIndexingTest, TheEnginesOwnFilesAndSpecialFilesAreNeverIndexed) {
  // With the built-in formats, as an engine that was started has them (once
  // per process), so that plain text is read.
  lx::setupHooks().registerBuiltInViewers();
  index = docs + "/ix";  // inside the folder indexed
  const std::string pipe = docs + "/feed.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Job j;
  j.subfolders = true;
  for (int update = 0; update < 3; ++update) {
    Messages m;
    j.create = update == 0;
    j.messages = &m;
    ASSERT_EQ(run(j), 0);  // a pipe opened would wait here for ever
    EXPECT_EQ(indexed, update == 0 ? 2 : 0) << update;
    EXPECT_EQ(inaccessible, 1) << update;
    EXPECT_EQ(m.number(lxhReportFileFailed), 1) << update;
    EXPECT_NE(indexLog().find("File could not be accessed: " + pipe + " in " + docs +
                              "\n    Additional information: Not a regular file"),
              std::string::npos)
        << indexLog();
  }
  EXPECT_EQ(docCount(), 2u);
  // The index's folder holds its logs and work files by now; none is a document.
  EXPECT_GE(fileSize((index + "/INDEXLOG.DAT").c_str()), 0);
  for (const char* own : {"/INDEXLOG.DAT", "/History.ix", "/FILELIST.TMP", "/INDEX_I.IX"})
    EXPECT_EQ(idOf(index + own), 0u) << own;

  // Another folder's file of such a name is the user's: it is read.
  const std::string users = docs + "/INDEXLOG.DAT";
  writeFileAt(users, "kappa\n");
  Messages m;
  j.create = false;
  j.messages = &m;
  ASSERT_EQ(run(j), 0);
  EXPECT_EQ(indexed, 1);
  EXPECT_NE(idOf(users), 0u);
  EXPECT_FALSE(std::any_of(m.seen.begin(), m.seen.end(), [&](const Messages::Seen& s) {
    return s.code == lxhReportFileFailed && s.fileName == users;
  }));
}

TEST_F(DocumentIndexingTest, PathsTooLongAndFoldersTooDeepAreProblemFiles) {
  std::string deep = docs;
  for (int level = 1; level <= 64; ++level) deep += "/d";
  dir.write(deep.substr(dir.path().size() + 1) + "/deep.txt", "x");
  const std::string folder = docs + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
  const std::string tooLong = folder + "/" + std::string(512 - folder.size() - 1, 'c');
  dir.write(tooLong.substr(dir.path().size() + 1), "x");
  Messages m;
  Job j;
  j.create = true;
  j.subfolders = true;
  j.messages = &m;
  ASSERT_EQ(run(j), 0);
  EXPECT_EQ(indexed, 2);
  EXPECT_EQ(inaccessible, 2);
  EXPECT_EQ(m.number(lxhReportFileFailed), 2);
  const std::string log = indexLog();
  EXPECT_NE(log.find("File could not be accessed: " + tooLong + " in " + folder +
                     "\n    Additional information: The full path is 512 bytes or longer"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("File could not be accessed: " + deep + " in "), std::string::npos) << log;
  EXPECT_NE(log.find("more than 63 levels below"), std::string::npos) << log;
}

TEST_F(DocumentIndexingTest, StoredRecordsAlwaysHaveTheirWords) {
  // Stopped at once inside the second document: the first one's words are
  // merged, the second is left flagged aborted.
  {
    Messages m;
    m.code = lxhReportFileProgress;
    m.at = 2;
    m.answer = -2;
    Job j;
    j.create = true;
    j.messages = &m;
    ASSERT_EQ(run(j), 0);
    EXPECT_EQ(cancelFlag, -2);
    EXPECT_EQ(indexed, 1);
    ASSERT_EQ(docCount(), 2u);
    EXPECT_FALSE(record(1).aborted);
    EXPECT_TRUE(record(2).aborted);
    const bool oneFirst = record(1).FileName == docs + "/one.txt";
    EXPECT_EQ(postings(oneFirst ? "gamma" : "delta"), oneFirst ? "1:3" : "1:2");
    EXPECT_EQ(idOf(record(1).FileName), 1u);
  }
  // The disk fills after the first document was stored: its words cannot
  // be stored, so its record is cancelled and the next update reads it
  // again.
  lxtest::TempDir fresh;
  index = fresh.file("ix");
  Messages m;
  m.diskFullAt = lxhReportFileDone;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(cancelFlag, -2);
  ASSERT_EQ(docCount(), 1u);
  EXPECT_NE(record(1).CancelVer, 0u);
  EXPECT_EQ(idOf(record(1).FileName), 0u);
  EXPECT_EQ(postings("beta"), "");
  EXPECT_LT(fileSize((index + "/INDEX_X.IX").c_str()), 0);  // the header could be written: no repair needed
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 2);
  const uint32_t one = idOf(docs + "/one.txt"), two = idOf(docs + "/two.txt");
  EXPECT_EQ(one + two, 5u);  // ids 2 and 3
  EXPECT_EQ(postings("beta"), one > two ? "3:2 2:1" : "3:1 2:2");
}

TEST_F(DocumentIndexingTest, AnUpdateThatDiesIsRepairedByTheNextOne) {
  ASSERT_EQ(run(true), 0);
  writeFileAt(docs + "/three.txt", "kiwi\n");
  writeFileAt(docs + "/four.txt", "kiwi mango\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Messages m;
    m.dieAt = lxhReportFileDone;  // the first new document stored, its words not yet
    Job j;
    j.messages = &m;
    j.concurrent = true;  // readers may use the index meanwhile
    run(j);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 99);
  EXPECT_GT(fileSize((index + "/INDEX_X.IX").c_str()), 0);  // the update record stayed
  EXPECT_NE(idOf(docs + "/one.txt"), 0u);                   // readers see the index as it was

  // The next update's lock repairs the index first, then reads the new
  // files as new.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 2);
  EXPECT_LT(fileSize((index + "/INDEX_X.IX").c_str()), 0);
  EXPECT_NE(lxtest::readFile(index + "/History.ix").find("Restored Index"), std::string::npos);
  EXPECT_EQ(docCount(), 4u);
  const uint32_t three = idOf(docs + "/three.txt"), four = idOf(docs + "/four.txt");
  EXPECT_EQ(three + four, 7u);  // ids 3 and 4: nothing of the dead update is left
  EXPECT_EQ(postings("kiwi"), "4:1 3:1");
  EXPECT_EQ(postings("mango"), std::to_string(four) + ":2");
  EXPECT_NE(postings("alpha"), "");
}

TEST_F(DocumentIndexingTest, AnUpdateThatDiesWithoutConcurrentAccessLeavesTheIndexRefused) {
  ASSERT_EQ(run(true), 0);
  writeFileAt(docs + "/three.txt", "kiwi\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Messages m;
    m.dieAt = lxhReportFileDone;
    Job j;
    j.messages = &m;
    run(j);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 99);
  // The files were not to be read meanwhile: readers and writers are
  // refused, and the record stays as the evidence.
  EXPECT_EQ(idOf(docs + "/one.txt"), 0u);
  EXPECT_EQ(run(false), -1);
  EXPECT_GT(fileSize((index + "/INDEX_X.IX").c_str()), 0);
  TextDB db;
  EXPECT_EQ(db.openAt(index.c_str(), TextDB::kRead | TextDB::kWrite, ixfFullOpen), -1);
  EXPECT_STREQ(db.lockHolderText(), "(Indexing was interrupted.  Index is unusable.)");
}

TEST_F(EngineIndexingTest, ContainerItemsAreFoundBySearchUnderTheirItemPaths) {
  const std::string box = dir.write("docs/pack.lxb", "LXBOX\na.txt|0|zebra quokka\nb.txt|0|yak zebra\n");
  ASSERT_EQ(run(true), 0);
  struct Case {
    const char* request;
    std::vector<std::string> found;
  };
  const Case cases[] = {{"quokka", {box + ">0|a.txt"}},
                        {"zebra", {box + ">0|a.txt", box + ">1|b.txt"}},
                        {"beta", {docs + "/one.txt", docs + "/two.txt"}},
                        {"nothing", {}}};
  for (const Case& c : cases) {
    int16_t result = -1;
    int32_t fileCount = -1;
    EXPECT_EQ(found(c.request, "", &result, &fileCount), c.found) << c.request;
    if (!c.found.empty()) {
      EXPECT_EQ(result, 0) << c.request;
    }
    EXPECT_EQ(fileCount, static_cast<int32_t>(c.found.size())) << c.request;
  }
}

TEST_F(EngineIndexingTest, FileConditionsNameFilesInFullInARelativePathIndex) {
  // The folder alone is longer than the word limit.
  const std::string deep = "a folder whose name is long enough to pass the word limit";
  const std::string three = dir.write("docs/" + deep + "/three.txt", "beta zeta\n");
  const std::string one = docs + "/one.txt", two = docs + "/two.txt";
  Job j;
  j.create = true;
  j.subfolders = true;
  j.relativePaths = true;
  ASSERT_EQ(run(j), 0);
  ASSERT_EQ(indexed, 3);
  struct Case {
    std::string request, conditions;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"beta", "xfilter (path \"" + docs + "/" + deep + "\")", {three}},
      {"beta", "xfilter (path \"" + docs + "\")", {three, one, two}},
      {"beta", "xfilter (name \"" + three + "\")", {three}},
      {"beta", "xfilter (name \"three.txt\")", {three}},
      {"beta", "xfilter (name \"" + docs + "/" + deep + "\")", {}},
      {"", "xfilter (path \"" + docs + "/" + deep + "\")", {three}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.request, c.conditions), c.found) << c.request << " " << c.conditions;
}

TEST_F(EngineIndexingTest, ARequestWordLongerThanTheWordLengthFindsTheWordAsIndexed) {
  const std::string word = "pneumonoultramicroscopicsilicovolcanoconiosis";  // 45 letters
  const std::string file = dir.write("docs/long.txt", "the " + word + " word\n");
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(found(word), std::vector<std::string>{file});
  EXPECT_EQ(found(word.substr(0, 32)), std::vector<std::string>{file});  // what the index holds
  EXPECT_EQ(found(word.substr(0, 31) + "x"), std::vector<std::string>{});
}

TEST_F(DocumentIndexingTest, AnItemNamedLikeAFileBesideItsContainerLeavesTheFileAlone) {
  // "one.txt" is also a file of the container's folder.
  const std::string box = dir.write("docs/pack.lxb", "LXBOX\none.txt|0|ferret\n");
  ASSERT_EQ(run(true), 0);
  ASSERT_EQ(indexed, 3);
  const uint32_t file = idOf(docs + "/one.txt");
  ASSERT_NE(file, 0u);
  EXPECT_EQ(record(file).FileName, docs + "/one.txt");
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(run(false), 0);
    EXPECT_EQ(indexed, 0) << pass;  // nothing changed, nothing read again
  }
  for (uint32_t id = 1; id <= docCount(); ++id) EXPECT_EQ(record(id).CancelVer, 0u) << record(id).FileName;
  EXPECT_EQ(docCount(), 4u);
  EXPECT_NE(postings("ferret"), "");
  EXPECT_NE(postings("alpha"), "");

  // The same with the item indexed before the file comes.
  lxtest::TempDir fresh;
  index = fresh.file("ix");
  ASSERT_EQ(rename((docs + "/one.txt").c_str(), dir.file("aside.txt").c_str()), 0);
  ASSERT_EQ(run(true), 0);
  ASSERT_EQ(rename(dir.file("aside.txt").c_str(), (docs + "/one.txt").c_str()), 0);
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 1);
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);
  for (uint32_t id = 1; id <= docCount(); ++id) EXPECT_EQ(record(id).CancelVer, 0u) << record(id).FileName;
  EXPECT_EQ(record(idOf(docs + "/one.txt")).FileName, docs + "/one.txt");
}

TEST_F(EngineIndexingTest, APdfFileReadAsPlainTextIsRefused) {
  const std::string pdf = dir.write("docs/report.pdf", "plain words that are no pdf\n");
  ASSERT_EQ(run(true), 0);
  EXPECT_EQ(inaccessible, 1);
  EXPECT_EQ(indexed, 2);
  EXPECT_EQ(idOf(pdf), 0u);
  EXPECT_EQ(postings("plain"), "");
  EXPECT_NE(indexLog().find("File could not be accessed: " + pdf + " in " + docs +
                            "\n    Additional information: File could not be accessed as an Adobe Acrobat (PDF) "
                            "file.  PDF file indexing support was not installed."),
            std::string::npos)
      << indexLog();
}

TEST_F(DocumentIndexingTest, LongDocumentsKeepTheirWordMap) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "w" + std::to_string(i % 97) + (i % 12 == 11 ? "\n" : " ");
  writeFileAt(docs + "/long.txt", many);
  ASSERT_EQ(run(true), 0);
  const uint32_t id = idOf(docs + "/long.txt");
  ASSERT_NE(id, 0u);
  DocInfo doc;
  TextDB db;
  ASSERT_EQ(db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen), 0);
  ASSERT_EQ(db.getDocInfo(id, doc, true), 0);
  EXPECT_EQ(doc.WordCount, 5000u);
  ASSERT_GE(doc.map.count(), 2);
  for (int32_t i = 1; i < doc.map.count(); ++i) EXPECT_GT(doc.map.entry(i).wordNumber, doc.map.entry(i - 1).wordNumber);
  EXPECT_LE(doc.map.entry(doc.map.count() - 1).wordNumber, 5000u);
  WordMap dated;
  dated.setFileDate(doc.modDate);
  EXPECT_EQ(doc.map.date(), dated.date());
  EXPECT_EQ(doc.map.time(), dated.time());
  EXPECT_NE(doc.map.date(), 0);
  // A short document has no entries.
  DocInfo small;
  ASSERT_EQ(db.getDocInfo(idOf(docs + "/two.txt"), small, true), 0);
  EXPECT_EQ(small.map.count(), 0);
}

TEST_F(DocumentIndexingTest, AContainerStoppedPartWayIsReadAgainByTheNextUpdate) {
  docs = dir.file("boxes");
  const std::string box = dir.write("boxes/pack.lxb", "LXBOX\na.txt|0|heron\nb.txt|0|egret\nc.txt|0|stork\n");
  Messages m;
  m.code = lxhReportFileDone;  // stop and keep what is done after the first item
  m.answer = -1;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(cancelFlag, -1);
  EXPECT_EQ(indexed, 1);
  ASSERT_EQ(docCount(), 2u);  // the first item and the container
  EXPECT_EQ(record(2).FileName, box);
  EXPECT_EQ(record(2).SubDocCt, 1u);
  EXPECT_EQ(postings("heron"), "1:1");
  EXPECT_EQ(postings("egret"), "");

  // Its date was not kept, so the next update reads it whole and drops the
  // part read before.
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 3);
  EXPECT_NE(record(1).CancelVer, 0u);
  EXPECT_NE(record(2).CancelVer, 0u);
  EXPECT_EQ(idOf(box), 6u);
  EXPECT_EQ(record(6).SubDocCt, 3u);
  EXPECT_EQ(postings("heron"), "3:1 1:1");
  EXPECT_EQ(postings("stork"), "5:1");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(indexed, 0);
}

TEST_F(DocumentIndexingTest, AnUpdateWhoseEveryDocumentFailsStillTellsOfEach) {
  // The update itself succeeds (the index is whole and usable); what failed
  // is told per document: 3010, a log line each, and the counts.
  docs = dir.file("bad");
  const std::string a = dir.write("bad/a.dmg", "x"), b = dir.write("bad/b.dmg", "y");
  Messages m;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(indexed, 0);
  EXPECT_EQ(inaccessible, 2);
  EXPECT_EQ(m.number(lxhReportFileFailed), 2);
  EXPECT_EQ(m.number(lxhReportIndexEnd), 1);
  EXPECT_EQ(docCount(), 0u);
  const std::string log = indexLog();
  EXPECT_NE(log.find("File could not be accessed: " + a + " in " + docs), std::string::npos) << log;
  EXPECT_NE(log.find("File could not be accessed: " + b + " in " + docs), std::string::npos) << log;
  const std::string history = lxtest::readFile(index + "/History.ix");
  const size_t summary = history.find("Indexing completed. ");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_LT(summary, history.find("   Inaccessible files: 2"));
  EXPECT_EQ(history.find("Docs indexed"), std::string::npos);
}

// A data source's document past the 2 GiB its 32-bit seek reaches is
// indexed as far as it can be read, and the rest is reported.
TEST_F(DocumentIndexingTest, WhatADataSourceCannotReachIsReported) {
  auto* source = new MemorySource;
  const uint32_t declared = 3u << 30;
  source->docs = {{"/mem/huge.log", "lynx ocelot", 1, declared}};
  Messages m;
  Job j;
  j.create = true;
  j.addFolder = false;
  j.messages = &m;
  ASSERT_EQ(runWith(source, j), 0);
  const uint32_t id = idOf("/mem/huge.log");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(postings("ocelot"), std::to_string(id) + ":2");
  const std::string why = "Only the first " + std::to_string(INT32_MAX) + " of its " + std::to_string(declared) +
                          " bytes can be read; the rest is not indexed.";
  EXPECT_NE(indexLog().find("File could not be accessed: /mem/huge.log in /mem\n    Additional information: " + why),
            std::string::npos)
      << indexLog();
  EXPECT_EQ(m.number(lxhReportFileFailed), 1);
  EXPECT_EQ(m.number(lxhReportFileDone), 1);  // and it is stored
  EXPECT_EQ(inaccessible, 0);
}

// Words past the last position an index stores are left out and the
// document is reported; what came before them is indexed.
TEST_F(DocumentIndexingTest, WordsPastTheLastPositionAreReportedNotWrapped) {
  writeFileAt(docs + "/one.txt", "w1 w2 w3\nw4 w5 w6\n");
  ::remove((docs + "/two.txt").c_str());
  auto* source = new MemorySource;
  source->docs = {{"/mem/many.txt", "m1 m2 m3 m4 m5\n", 1}};  // read here; the folder's file is read ahead
  Job j;
  j.create = true;
  j.wordLimit = 4;
  ASSERT_EQ(runWith(source, j), 0);
  for (const char* name : {"/one.txt", "/many.txt"}) {
    const bool file = std::string(name) == "/one.txt";
    const std::string doc = file ? docs + name : std::string("/mem") + name;
    const char* prefix = file ? "w" : "m";
    const std::string id = std::to_string(idOf(doc));
    for (int n = 1; n <= 5; ++n) {
      const std::string word = prefix + std::to_string(n);
      EXPECT_EQ(postings(word.c_str()), n <= 4 ? id + ":" + std::to_string(n) : "") << word;
    }
    EXPECT_EQ(record(idOf(doc)).WordCount, 4u) << doc;
  }
  const std::string log = indexLog();
  const std::string why =
      "    Additional information: It has more words than an index holds; the words after the "
      "first 4 are not indexed.\n";
  EXPECT_NE(log.find("File could not be accessed: " + docs + "/one.txt in " + docs + "\n" + why), std::string::npos)
      << log;
  EXPECT_NE(log.find("File could not be accessed: /mem/many.txt in /mem\n" + why), std::string::npos) << log;
}

// `words` words `<prefix><n>`, `perLine` to a line.
std::string wordLines(const std::string& prefix, int words, int perLine) {
  std::string out;
  for (int i = 1; i <= words; ++i) out += prefix + std::to_string(i) + (i % perLine == 0 || i == words ? "\n" : " ");
  return out;
}

// Files are read ahead of their words' sorting, yet the host is only ever
// called on the job's thread: the report callback, the data source's
// documents, and the message handlers with what a format posted while
// being read, in its place among the job's messages.
TEST_F(DocumentIndexingTest, ReadingAheadCallsTheHostOnlyOnTheJobsThread) {
  writeFileAt(docs + "/long.txt", wordLines("w", 20000, 10));
  const std::string posting = dir.write("docs/long.post", wordLines("p", 3000, 1));
  auto* source = new MemorySource;
  source->docs = {{"/mem/a.txt", "lynx ocelot", 1}, {"/mem/b.txt", wordLines("m", 3000, 2), 1}};
  DataSourceRecord sourceRecord;
  source->makeDataSourceRecord(&sourceRecord);
  Messages m;
  static Messages* seen;
  static std::vector<std::pair<std::string, size_t>> posted;  // text, messages before it
  seen = &m;
  posted.clear();
  MessageHandlers saved;
  lx::internalChannel().getHandlers(saved);
  MessageHandlers h = saved;
  h.info = h.error = [](void*, const char* text) {
    checkThread();
    posted.emplace_back(text, seen->seen.size());
  };
  lx::internalChannel().setHandlers(h);
  Job j;
  j.create = true;
  j.messages = &m;
  j.source = &sourceRecord;
  const int r = run(j);
  lx::internalChannel().setHandlers(saved);
  sourceRecord.release(sourceRecord.data);
  ASSERT_EQ(r, 0);
  EXPECT_FALSE(hostCalledElsewhere);
  EXPECT_EQ(indexed, 6);

  // The post came between the posting document's 3008 messages of the
  // blocks before and after it.
  size_t begun = 0, stored = 0;
  for (size_t i = 0; i < m.seen.size(); ++i) {
    if (m.seen[i].fileName != posting) continue;
    if (m.seen[i].code == lxhReportFileBegin) begun = i;
    if (m.seen[i].code == lxhReportFileDone) stored = i;
  }
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, "$I posted while reading block 2000");
  ASSERT_GT(stored, begun);
  EXPECT_GT(posted[0].second, begun);
  EXPECT_LT(posted[0].second, stored);
  int before = 0, after = 0;
  for (size_t i = begun; i < stored; ++i)
    if (m.seen[i].code == lxhReportFileProgress) ++(i < posted[0].second ? before : after);
  EXPECT_GE(before, 2);
  EXPECT_GE(after, 1);

  const uint32_t id = idOf(docs + "/long.txt");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(record(id).WordCount, 20000u);
  EXPECT_EQ(postings("w20000"), std::to_string(id) + ":20000");
  EXPECT_EQ(postings("p3000"), std::to_string(idOf(posting)) + ":3000");
  EXPECT_EQ(postings("m3000"), std::to_string(idOf("/mem/b.txt")) + ":3000");
}

// A document that fails while its words are being read ahead is a problem
// file, as one read on the job's thread is: its progress so far, then 3010
// with the reader's text, an aborted record, and the job goes on.
TEST_F(DocumentIndexingTest, AFailureWhileReadingAheadIsAProblemFileAndTheJobGoesOn) {
  const std::string late = dir.write("docs/late.late", wordLines("x", 9000, 3));
  Messages m;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(inaccessible, 1);
  EXPECT_EQ(indexed, 2);
  int progress = 0, stored = 0;
  std::string problem;
  for (const Messages::Seen& s : m.seen) {
    if (s.fileName != late) continue;
    if (s.code == lxhReportFileProgress) {
      EXPECT_TRUE(problem.empty());
      ++progress;
    }
    if (s.code == lxhReportFileDone) ++stored;
    if (s.code == lxhReportFileFailed) problem = s.info;
  }
  EXPECT_GE(progress, 2);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(problem, "Damage at block 700");
  EXPECT_NE(indexLog().find("File could not be accessed: " + late + " in " + docs +
                            "\n    Additional information: Damage at block 700\n"),
            std::string::npos)
      << indexLog();
  EXPECT_EQ(idOf(late), 0u);
  bool aborted = false;
  for (uint32_t id = 1; id <= docCount(); ++id)
    if (record(id).FileName == late) aborted = record(id).aborted;
  EXPECT_TRUE(aborted);
  EXPECT_NE(postings("alpha"), "");
  EXPECT_NE(postings("delta"), "");

  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(inaccessible, 1);
  EXPECT_EQ(indexed, 0);
}

// An immediate stop while a document is being read ahead ends its reading
// at once: nothing more is asked or told of it, and the next update reads
// it whole.
TEST_F(DocumentIndexingTest, AnImmediateStopWhileReadingAheadStopsAtOnce) {
  const std::string path = docs + "/long.txt";
  writeFileAt(path, wordLines("w", 30000, 5));
  Messages m;
  m.code = lxhReportFileProgress;
  m.about = path;
  m.at = 3;
  m.answer = -2;
  ASSERT_EQ(create(m), 0);
  EXPECT_EQ(cancelFlag, -2);
  ASSERT_TRUE(m.answered);
  size_t answeredAt = 0;
  int steps = 0;
  for (size_t i = 0; i < m.seen.size(); ++i)
    if (m.seen[i].code == lxhReportFileProgress && m.seen[i].fileName == path && ++steps == 3) answeredAt = i + 1;
  ASSERT_GT(answeredAt, 0u);
  for (size_t i = answeredAt + 1; i < m.seen.size(); ++i) {
    EXPECT_NE(m.seen[i].code, lxhReportAbortQuery) << i;
    EXPECT_FALSE(m.seen[i].code == lxhReportFileProgress || m.seen[i].code == lxhReportFileDone)
        << i << " " << m.seen[i].code;
  }
  EXPECT_EQ(idOf(path), 0u);
  bool aborted = false;
  for (uint32_t id = 1; id <= docCount(); ++id)
    if (record(id).FileName == path) aborted = record(id).aborted;
  EXPECT_TRUE(aborted);

  ASSERT_EQ(run(false), 0);
  const uint32_t id = idOf(path);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(record(id).WordCount, 30000u);
  EXPECT_EQ(postings("w30000"), std::to_string(id) + ":30000");
}

// Documents that end just as a chunk of words read ahead fills (the first
// after kFirstWords words, then chunks that grow to kChunkWords), and just
// before or after, keep every word at its place.
TEST_F(DocumentIndexingTest, DocumentsEndingAtAReadAheadChunkBoundaryKeepEveryWord) {
  std::vector<int> ends;  // where the chunks end
  for (uint32_t k = 0, end = WordReadAhead::kFirstWords; k < 7; end += WordReadAhead::chunkWords(k++))
    ends.push_back(static_cast<int>(end));
  ASSERT_EQ(WordReadAhead::chunkWords(5), WordReadAhead::kChunkWords);
  struct Case {
    int words, perLine;
  };
  const Case cases[] = {{ends[0] - 1, 1}, {ends[0], 1}, {ends[0] + 1, 1}, {ends[2], 1},
                        {ends[2] + 1, 1}, {ends[6], 1}, {ends[6], 8}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string text = wordLines("c" + std::to_string(k) + "chunkboundaryw", cases[k].words, cases[k].perLine);
    writeFileAt(docs + "/c" + std::to_string(k) + ".txt", text);
  }
  ASSERT_EQ(run(true), 0);
  const std::string last = postings("xlastword");
  for (size_t k = 0; k < std::size(cases); ++k) {
    const int n = cases[k].words;
    const std::string prefix = "c" + std::to_string(k) + "chunkboundaryw";
    const uint32_t id = idOf(docs + "/c" + std::to_string(k) + ".txt");
    ASSERT_NE(id, 0u) << k;
    const std::string at = std::to_string(id) + ":";
    EXPECT_EQ(record(id).WordCount, static_cast<uint32_t>(n)) << k;
    for (int w : {1, ends[0] - 1, ends[0], ends[0] + 1, ends[2], ends[2] + 1, ends[6]}) {
      if (w > n) continue;
      EXPECT_EQ(postings((prefix + std::to_string(w)).c_str()), at + std::to_string(w)) << k;
    }
    EXPECT_EQ(postings((prefix + std::to_string(n + 1)).c_str()), "") << k;
    EXPECT_NE(last.find(at + std::to_string(n)), std::string::npos) << k << " " << last;
  }
}

// A file read ahead tells of its reading exactly as the same text read on
// the job's thread does (a data source's document): the same messages with
// the same word counts and progress, each followed by its poll.
TEST_F(DocumentIndexingTest, AFileReadAheadReportsItsProgressAsOneReadOnTheJobsThread) {
  std::string text;
  for (int i = 1; i <= 12000; ++i) text += "v" + std::to_string(i % 700) + (i % 9 == 0 ? "\n" : " ");
  docs = dir.file("one");
  const std::string path = dir.write("one/same.txt", text);
  auto* source = new MemorySource;
  source->docs = {{"/mem/same.txt", text, 1}};
  Messages m;
  Job j;
  j.create = true;
  j.messages = &m;
  ASSERT_EQ(runWith(source, j), 0);
  ASSERT_EQ(indexed, 2);
  // From each document's 3007 to its 3009.
  auto told = [&](const std::string& name) {
    std::vector<std::vector<int32_t>> out;
    bool in = false;
    for (const Messages::Seen& s : m.seen) {
      if (s.code == lxhReportFileBegin) in = s.fileName == name;
      if (!in) continue;
      out.push_back({s.code, s.wordCount, s.bytesDone, s.percentDone});
      if (s.code == lxhReportFileDone) break;
    }
    return out;
  };
  const auto file = told(path), read = told("/mem/same.txt");
  ASSERT_GE(file.size(), 40u);  // 3007, some twenty 3008, 3009, each with its 1001
  EXPECT_EQ(file, read);
  EXPECT_EQ(file.back()[1], 12000);
  EXPECT_EQ(record(idOf(path)).WordCount, 12000u);
  // Both hold every word at its place (the last first).
  std::string places;
  for (int i = 11899; i > 0; i -= 700) places += (places.empty() ? "" : ",") + std::to_string(i);
  const uint32_t a = idOf(path), b = idOf("/mem/same.txt");
  ASSERT_LT(a, b);
  EXPECT_EQ(postings("v699"), std::to_string(b) + ":" + places + " " + std::to_string(a) + ":" + places);
}

// Every word of a seeded vocabulary, indexed from files on disk, comes back
// with exactly the documents and positions it was written at, and nothing
// else is indexed. The vocabulary holds words of every length up to the
// longest kept, and at each length many words that differ only after a long
// shared beginning, so that the sorter's table meets words of one length and
// one beginning in the same slot.
TEST_F(DocumentIndexingTest, EveryWordComesBackWithItsDocumentsAndPositions) {
  const int32_t longest = 32;
  std::mt19937 random(20250611);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto letter = [&] { return static_cast<char>('a' + below(26)); };

  std::set<std::string> vocabulary;
  for (int length = 1; length <= longest; ++length) {
    std::string base;
    for (int i = 0; i < length; ++i) base += letter();
    // Words of 5 to 7 bytes keep their first 4; longer ones change a tail
    // past their middle, or one byte anywhere.
    const size_t wanted = length >= 6 && length <= 7 ? 600 : 60;
    std::set<std::string> words;
    for (size_t tries = 0; words.size() < wanted && tries < wanted * 8; ++tries) {
      std::string word = base;
      if (length <= 4) {
        for (char& c : word) c = letter();
      } else if (length <= 7) {
        for (int i = 4; i < length; ++i) word[static_cast<size_t>(i)] = letter();
      } else if (below(2) == 0) {
        for (int i = length / 2 + below(length - length / 2); i < length; ++i) word[static_cast<size_t>(i)] = letter();
      } else {
        word[static_cast<size_t>(below(length))] = letter();
      }
      words.insert(word);
    }
    vocabulary.insert(words.begin(), words.end());
  }
  vocabulary.erase("xfirstword");  // the words every document has
  vocabulary.erase("xlastword");

  // Each word goes into one to three files, one to three times in each, in
  // an order of its own per file.
  const int kFiles = 6;
  std::vector<std::vector<std::string>> texts(kFiles);
  for (const std::string& word : vocabulary) {
    std::set<int> files;
    for (int n = 1 + below(3); static_cast<int>(files.size()) < n;) files.insert(below(kFiles));
    for (int file : files)
      for (int n = 1 + below(3); n > 0; --n) texts[static_cast<size_t>(file)].push_back(word);
  }
  docs = dir.file("words");
  ASSERT_EQ(createDirectory(docs.c_str()), 0);
  // word -> file -> positions, counted from 1.
  std::map<std::string, std::map<int, std::vector<int>>> expected;
  for (int file = 0; file < kFiles; ++file) {
    std::vector<std::string>& words = texts[static_cast<size_t>(file)];
    std::shuffle(words.begin(), words.end(), random);
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
      text += words[i] + (i % 12 == 11 ? "\n" : " ");
      expected[words[i]][file].push_back(static_cast<int>(i) + 1);
    }
    writeFileAt(docs + "/w" + std::to_string(file) + ".txt", text + "\n");
  }
  const int16_t savedLength = userOptions().maxWordLength;
  userOptions().maxWordLength = longest;
  const int r = run(true);
  userOptions().maxWordLength = savedLength;
  ASSERT_EQ(r, 0);
  ASSERT_EQ(indexed, kFiles);
  std::map<int, uint32_t> idOfFile;
  for (int file = 0; file < kFiles; ++file) {
    idOfFile[file] = idOf(docs + "/w" + std::to_string(file) + ".txt");
    ASSERT_NE(idOfFile[file], 0u) << file;
  }

  // As postings() writes them: newest document first, highest position first.
  TextDB db;
  ASSERT_EQ(db.openAt(index.c_str(), TextDB::kRead, ixfFullOpen), 0);
  std::vector<std::string> wrong;
  for (const auto& [word, places] : expected) {
    std::map<uint32_t, std::vector<int>, std::greater<>> byId;
    for (const auto& [file, positions] : places) byId[idOfFile[file]] = positions;
    std::string want;
    for (const auto& [id, positions] : byId) {
      want += (want.empty() ? "" : " ") + std::to_string(id) + ":";
      for (auto p = positions.rbegin(); p != positions.rend(); ++p)
        want += (p == positions.rbegin() ? "" : ",") + std::to_string(*p);
    }
    const std::string got = postings(db, word.c_str());
    if (got != want) wrong.push_back(word + ": " + got + " instead of " + want);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << expected.size() << " words differ, first " << wrong.front();

  // Apart from the index's own words, nothing else was stored.
  WordMatcher searchMatcher(nullptr, lx::searchSettings().indexedWordLength);  // as a search would
  KeySearch search(&db.keyFile(), nullptr, kkWord, searchMatcher);
  std::vector<std::string> unknown;
  size_t stored = 0;
  for (int32_t v = search.findFirst("*"); v != -1; v = search.findNext()) {
    const std::string key = search.keyText().text();
    if (key[0] == '!' || key == "xfirstword" || key == "xlastword") continue;
    ++stored;
    if (vocabulary.count(key) == 0) unknown.push_back(key);
  }
  EXPECT_EQ(stored, vocabulary.size());
  EXPECT_TRUE(unknown.empty()) << unknown.size() << " words that no file holds, first " << unknown.front();
}

}  // namespace

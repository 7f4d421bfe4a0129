/*
 * Runs the engine's built-in checks of its settings buffer, word sorter, path conversion, growing
 * arrays and HTML hit highlighting. A test writes its findings to the given stream and answers 0
 * for a pass or -1 for a failure, except that the sorter's answer is handed on as it comes. Tests
 * that need disk files create them under unused names in the private folder and remove them
 * afterwards. The array tests store TestObject elements, whose constructions and destructions go
 * to a shared, locked log that is printed when an element check fails.
 */
#include "API/engine_self_tests.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sstream>

#include "API/lxh_api.h"
#include "API/memory_input_source.h"
#include "API/web_path_converter.h"
#include "INDEX/word_sorter_check.h"
#include "IO/file.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/dfilename.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/settings_buffer.h"
#include "OBJECTS/text_utils.h"

namespace {

// ---- the test log

std::mutex gLogLock;

// The string is allocated once and never freed, so objects destroyed late in the process can still
// write to it. It is handed out by reference, so callers hold gLogLock while they use it.
std::string& testLog() {
  static std::string* log = [] {
    auto* text = new std::string;
    text->reserve(8192);
    return text;
  }();
  return *log;
}

void appendToTestLog(const char* a, const char* b = "") {
  std::lock_guard<std::mutex> hold(gLogLock);
  testLog().append(a).append(b).append("\n");
}

// A new empty file under path in the private folder, made so that no
// existing file or link is ever opened (the name is made unique first).
// false when none could be made.
bool makeExclusiveFile(PathName& path) {
  // When the open fails although the name was free a moment ago, someone else may have taken it in
  // between; the next round then picks another name. Twenty rounds bound the loop. The caller must
  // go on with path as it stands afterwards, since makeUnique may have changed it.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (path.exists() && path.makeUnique() != 0) return false;
    File file;
    if (file.open(path.text(), kOpenWrite | kOpenCreate | kOpenTemporary) == 0) {
      file.close();
      return true;
    }
    if (!path.exists()) return false;  // refused for another reason than its name
  }
  return false;
}

bool isBlankValue(const char* text) { return text == nullptr || isBlank(text); }

}  // namespace

// ---- TestObject

TestObject::TestObject() {
  set("9999");
  appendToTestLog("TestObject()");
}

// Logs the same line as the default constructor, so each construction in the log can be matched
// with a destruction. Assignment logs nothing.
TestObject::TestObject(const TestObject& other) {
  set(other.text_);
  appendToTestLog("TestObject()");
}

TestObject& TestObject::operator=(const TestObject& other) {
  // Assigning an object to itself would make snprintf read and write the same buffer, which is
  // undefined.
  if (&other != this) set(other.text_);
  return *this;
}

TestObject::~TestObject() {
  // Logged first, because the text is replaced right after.
  appendToTestLog("~TestObject: ", text_);
  set("Deleted");
}

// Text longer than the buffer is cut and stays terminated; null is stored as the empty text.
void TestObject::set(const char* text) { std::snprintf(text_, sizeof text_, "%s", text ? text : ""); }

// Answers a copy taken under the lock, so the caller can print it while other threads go on
// logging.
std::string testLogText() {
  std::lock_guard<std::mutex> hold(gLogLock);
  return testLog();
}

// ---- settings buffer

namespace {

struct SettingsPair {
  const char* name;
  const char* value;
};

// The values cover line breaks inside a value, a plain single line and an empty value, the forms
// most likely to be changed by a trip through a file.
constexpr SettingsPair kSettingsPairs[] = {
    {"Field1", "Field1 data\nSecond Line\nThird line"},
    {"Field2", "Field2 data"},
    {"Field3", ""},
    {"Field4", "Field3 data\nSecond Line"},
    {"Field5", "Field4 Data"},
};

void fillSettings(DSettingsBuffer& buffer) {
  buffer.clear();
  for (const SettingsPair& p : kSettingsPairs) buffer.set(p.name, p.value);
}

// A value read back differs only when the two are not both blank.
bool sameSetting(const DSettingsBuffer& buffer, const SettingsPair& p) {
  // The result of get is not looked at: a name that is lost shows up as a text that differs, and
  // for the empty Field3 a lost name counts as equal.
  DString value(256);
  buffer.get(p.name, value);
  if (isBlankValue(value.text()) && isBlankValue(p.value)) return true;
  return std::strcmp(value.text(), p.value) == 0;
}

bool checkSettings(const DSettingsBuffer& buffer, const char* label, std::ostream& out) {
  for (const SettingsPair& p : kSettingsPairs) {
    if (sameSetting(buffer, p)) continue;
    out << "DSettingsBuffer -- test failed: " << label << " -- Value mismatch: " << p.name << " = " << p.value
        << '\n';
    return false;
  }
  return true;
}

bool writeAndRead(DSettingsBuffer& buffer, const char* file) {
  if (buffer.write(file) != 0) return false;
  // Emptied between writing and reading, so that a value found afterwards must have come from the
  // file.
  buffer.clear();
  return buffer.read(file) == 0;
}

bool runSettingsSteps(DSettingsBuffer& buffer, const char* file, std::ostream& out) {
  fillSettings(buffer);
  if (!checkSettings(buffer, "Build Test", out)) return false;
  if (!writeAndRead(buffer, file) || !checkSettings(buffer, "Read/Write Test", out)) return false;
  // Two more round trips write out what was itself read back, which shows up a change that builds
  // up with each pass, such as line breaks being escaped twice.
  if (!writeAndRead(buffer, file) || !writeAndRead(buffer, file) ||
      !checkSettings(buffer, "Multi Read/Write Test", out))
    return false;
  // Each name in turn is replaced in a freshly filled buffer, read back, and then restored. The
  // full check after restoring shows that neither step disturbed the other four values.
  for (const SettingsPair& p : kSettingsPairs) {
    fillSettings(buffer);
    buffer.set(p.name, "Replacement Value");
    if (!sameSetting(buffer, {p.name, "Replacement Value"})) {
      out << "DSettingsBuffer -- test failed: Replacement test -- Replacement value failure: " << p.name << '\n';
      return false;
    }
    buffer.set(p.name, p.value);
    if (!checkSettings(buffer, "Replacement test 2", out)) return false;
  }
  return true;
}

}  // namespace

int32_t settingsBufferTest(std::istream&, std::ostream& out) {
  PrivateDirPath file("settings.tmp");
  bool passed = makeExclusiveFile(file);
  if (!passed) {
    out << "DSettingsBuffer -- unable to create " << file.text() << '\n';
  } else {
    DSettingsBuffer buffer;
    passed = runSettingsSteps(buffer, file.text(), out);
    // Reached on a pass and on a failure alike, but not when the file could not be made.
    removeFile(file.text());
  }
  out << (passed ? "DSettingsBuffer test PASSED\n" : "DSettingsBuffer test FAILED\n");
  return passed ? 0 : -1;
}

// ---- word sorter

int32_t wordSorterTest(std::istream& context, std::ostream& out) {
  PrivateDirPath file("~LXRBT.TMP");
  if (!makeExclusiveFile(file)) {
    out << "RBT Test -- unable to create " << file.text() << '\n';
    return -1;
  }
  // The sorter is given the name and not an open file, so the file is created beforehand to claim
  // the name.
  const int32_t result = rbtSorterTest(context, out, file.text());
  removeFile(file.text());
  return result;
}

// ---- paths

int32_t relativePathsTest(std::ostream& out) {
  struct Row {
    const char* relative;
    const char* base;
    const char* absolute;
  };
  // A top folder stands for a drive: paths that share none stay absolute.
  static const Row kRows[] = {
      {"simple", "/srv", "/srv/simple"},
      {".", "/srv/simple", "/srv/simple"},
      {"../docs", "/srv/other", "/srv/docs"},
      {"../../docs", "/srv/other/more", "/srv/docs"},
      {"../../docs/sub", "/srv/other/more", "/srv/docs/sub"},
      {"/mnt/docs", "/srv/docs", "/mnt/docs"},
  };
  out << "Relative paths test ";
  bool passed = true;
  // Each row is tried in both directions. With base /srv/other/more, /srv/docs shares just /srv,
  // so two steps up give ../../docs, and makeAbsolute must lead back to /srv/docs. A mismatch
  // doesn't end the loop, so one run reports all bad rows.
  for (const Row& row : kRows) {
    DFilename relative(row.absolute);
    relative.makeRelativeTo(row.base);
    if (std::strcmp(relative.text(), row.relative) != 0) {
      out << "Test FAILED (1) -- " << relative.text() << " != " << row.relative << '\n';
      passed = false;
    }
    DFilename absolute(row.relative);
    absolute.makeAbsolute(row.base);
    if (std::strcmp(absolute.text(), row.absolute) != 0) {
      out << "Test FAILED (2) -- " << absolute.text() << " != " << row.absolute << '\n';
      passed = false;
    }
  }
  if (passed) out << "PASSED\n";
  return passed ? 0 : -1;
}

int32_t virtualPathsTest(std::ostream& out) {
  // The smith and jones folders lie inside /web/docs but have web names of their own, so the
  // longest matching folder must win: /web/docs/smith/sample.txt has to become /smith/sample.txt,
  // not /docs/smith/sample.txt.
  const WebPathConverter converter({
      {"/web/docs", "/docs"},
      {"/web/docs/smith", "/smith"},
      {"/web/docs/jones", "/jones"},
      {"/web/scripts", "/scripts"},
      {"/web/cgi-bin", "/cgi-bin"},
  });
  struct Pair {
    const char* physical;
    const char* web;
  };
  static const Pair kPairs[] = {
      {"/web/docs/sample.txt", "/docs/sample.txt"},
      {"/web/docs/smith/sample.txt", "/smith/sample.txt"},
      {"/web/docs/jones/sample.txt", "/jones/sample.txt"},
      {"/web/scripts/tools/admin/run.pl", "/scripts/tools/admin/run.pl"},
      {"/web/cgi-bin/forms/mail/send.cgi", "/cgi-bin/forms/mail/send.cgi"},
  };
  out << "Virtual Paths test ";
  bool passed = true;
  int number = 0;
  for (const Pair& pair : kPairs) {
    ++number;
    const std::string web = converter.toWeb(pair.physical);
    if (web != pair.web) {
      out << "Test FAILED " << number << ' ' << web << " != " << pair.web << '\n';
      passed = false;
    }
    const std::string physical = converter.toPhysical(pair.web);
    if (physical != pair.physical) {
      out << "Test FAILED " << number << ' ' << physical << " != " << pair.physical << '\n';
      passed = false;
    }
  }
  if (passed) out << "Test PASSED\n";
  return passed ? 0 : -1;
}

int32_t fileNameTest(std::istream&, std::ostream& out) {
  // Both results are taken before they are combined; calling the tests inside the && would skip
  // the second after a failure of the first.
  const bool relative = relativePathsTest(out) == 0;
  const bool web = virtualPathsTest(out) == 0;
  return relative && web ? 0 : -1;
}

// ---- arrays

namespace {

TestObject objectWith(const char* text) {
  TestObject object;
  object.set(text);
  return object;
}

void fillFirstThree(ArrayV<TestObject>& av) {
  av.put(0, objectWith("0"));
  av.put(1, objectWith("1"));
  av.put(2, objectWith("2"));
}

// Element 1 copied into element 8, which the copy makes: the reference to
// element 1 must stay good while the array grows.
bool arrayPartOne(std::ostream& out) {
  ArrayV<TestObject> av(3);
  fillFirstThree(av);
  // A reference and not a copy: put receives an address inside the array's own storage, which may
  // move when position 8 is added to an array begun with room for three.
  const TestObject& one = av[1];
  av.put(8, one);
  if (std::strcmp(av[8].text(), "1") == 0) return true;
  out << "ArrayV Test (1) FAILED, state of av[8] = " << av[8].text() << '\n' << testLogText();
  return false;
}

// Element 8 made first (built as "9999") and copied into element 1.
bool arrayPartTwo(std::ostream& out) {
  ArrayV<TestObject> av(3);
  fillFirstThree(av);
  av.reserve(9);
  TestObject& eight = av[8];
  // Source and target are elements of the same array, and the check wants "9999" in both, so the
  // source must survive the copy.
  av.put(1, eight);
  if (std::strcmp(av[8].text(), "9999") == 0 && std::strcmp(av[1].text(), "9999") == 0) return true;
  out << "ArrayV Test (2) FAILED, state of av[8] = " << av[8].text() << '\n' << testLogText();
  return false;
}

constexpr int32_t kIntegers = 256;

// 256 elements, each equal to its position.
bool holdsPositions(const ArrayV<int32_t>& a) {
  if (a.getCount() != kIntegers) return false;
  for (int32_t i = 0; i < kIntegers; ++i)
    if (a[i] != i) return false;
  return true;
}

void reverse(ArrayV<int32_t>& a) {
  // Swaps inwards from both ends. With 256 elements the last swap is 127 with 128, after which the
  // indexes cross; an empty array makes no swap.
  for (int32_t i = 0, j = a.getCount() - 1; i < j; ++i, --j) {
    const int32_t t = a[i];
    a[i] = a[j];
    a[j] = t;
  }
}

// The label of the first check that fails, or null.
const char* firstIntegerFailure() {
  // Room for 10 at the start, so appending 256 values makes the array grow on the way.
  ArrayV<int32_t> a(10), b(10);
  for (int32_t i = 0; i < kIntegers; ++i) a.append(i);
  if (!holdsPositions(a)) return "Test 1";
  // One reversal must break the order, which also shows that holdsPositions can fail; a second one
  // must restore it.
  reverse(a);
  if (holdsPositions(a)) return "Test 2";
  reverse(a);
  if (!holdsPositions(a)) return "Test 3";
  a.removeAt(5);
  // insertAt takes the value first and the position second; here both are 5, undoing the removal.
  a.insertAt(5, 5);
  if (b.copyFrom(a) != 0 || !holdsPositions(b)) return "Test 4";
  // The same copy into a b that is already full: it must replace the contents, as appending would
  // leave 512 elements.
  if (b.copyFrom(a) != 0 || !holdsPositions(b)) return "Test 5";
  a.setCount(0);
  // Inserting 255 down to 0, each at the front, pushes the larger values back and ends in
  // ascending order.
  for (int32_t v = kIntegers - 1; v >= 0; --v) a.insertAt(v, 0);
  if (!holdsPositions(a)) return "Test 7";
  a.insertAt(-1, 1);
  // Runs from the end, so a removal shifts just the elements already looked at.
  for (int32_t i = a.getCount() - 1; i >= 0; --i)
    if (a[i] == -1) a.removeAt(i);
  if (!holdsPositions(a)) return "Test 8";
  if (a.makeContiguous() != 0 || !holdsPositions(a)) return "Test 9";
  // Comes last because it overwrites the values that the earlier checks rely on.
  a.setAll(88);
  if (a[5] != 88) return "Test 10";
  return nullptr;
}

bool arrayPartThree(std::ostream& out) {
  if (const char* failed = firstIntegerFailure()) {
    out << "Array Test FAILED --> " << failed << '\n';
    return false;
  }
  out << "Array Tests PASSED\n";
  return true;
}

}  // namespace

int32_t arrayVTest(std::istream&, std::ostream& out) {
  // All three parts run even after a failure, so the output names each part that failed.
  const bool one = arrayPartOne(out);
  const bool two = arrayPartTwo(out);
  const bool three = arrayPartThree(out);
  const bool passed = one && two && three;
  out << (passed ? "ArrayV test PASSED\n" : "ArrayV test FAILED\n");
  return passed ? 0 : -1;
}

// ---- HTML hit highlighting

namespace {

constexpr int32_t kFileNameLength = 255;
constexpr int32_t kConvertFlags = 0x1001;  // input is HTML, word numbers
constexpr int32_t kTypeWordList = 104;
constexpr int32_t kTypeHtml = 226;
// Added to the end of the tested text, to serve as the word that must come out highlighted.
constexpr const char* kLastWord = "LastWordInFile";

bool readWhole(const char* name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// An output file in the private folder named after the input.
bool makeOutputFile(const char* input, const char* extension, PathName& out) {
  PathName name(input);
  XString base(PathName::kCapacity);
  name.getFileName(base);
  // Just the file name of the input is kept, so the output goes to the private folder and not
  // beside the input. The extension is set before the file is made, as the name that must be
  // unused is the final one.
  out = PrivateDirPath(base.text());
  out.setExtension(extension);
  return makeExclusiveFile(out);
}

bool convert(lxhInputSource& source, const char* outputFile, int32_t type, const int32_t* hit) {
  // The same source serves two conversions, and the first leaves it at some later position.
  if (source.seek(source.data, 0) != 0) return false;
  lxhOldFileConvertJob job;
  job.inputSource = &source;
  job.outputFile = outputFile;
  job.outputFormat = type;
  job.flags = kConvertFlags;
  if (hit) {
    job.hitCount = 1;
    job.hits = hit;
    job.beforeHit = "{{{";
    job.afterHit = "}}}";
  }
  // Starts as a failure, so a conversion that never sets the result is not taken for a success.
  int16_t result = -1;
  lxhsConvertFile(&job, &result);
  return result == 0;
}

int32_t countLines(const char* file) {
  // A file that cannot be opened gives 0 lines, which the caller turns into -1 and refuses.
  std::ifstream in(file, std::ios::binary);
  std::string line;
  int32_t lines = 0;
  while (std::getline(in, line)) ++lines;
  return lines;
}

}  // namespace

int32_t htmlHighlightTest(std::istream& context, std::ostream& out) {
  out << "Enter name of file to test";
  std::string name;
  std::getline(context, name);
  if (name.size() > static_cast<size_t>(kFileNameLength)) name.resize(kFileNameLength);
  std::string text;
  if (!readWhole(name.c_str(), text)) {
    out << "FAILED: unable to open input " << name << '\n';
    return -1;
  }
  // The break and the spaces keep the added word from joining the last word of the input.
  text += "\n<BR>\n  ";
  text += kLastWord;
  text += "  \n\n";

  PathName words, marked;
  std::string result;
  const bool haveWords = makeOutputFile(name.c_str(), "wds", words);
  const bool haveMarked = haveWords && makeOutputFile(name.c_str(), "hlt", marked);
  bool converted = haveMarked;
  if (converted) {
    auto* memory = new MemoryInputSource("Test", text.data(), static_cast<int32_t>(text.size()));
    lxhInputSource source;
    memory->fill(source);
    converted = convert(source, words.text(), kTypeWordList, nullptr);
    // The hit is the line count of the word list less one: 12 lines give word number 11. A missing
    // list gives -1 and a single line gives 0, and both stop the test before the second
    // conversion.
    const int32_t lastWord = countLines(words.text()) - 1;
    converted = converted && lastWord > 0 && convert(source, marked.text(), kTypeHtml, &lastWord);
    // Released after both conversions, since the second one still reads from it, and also when
    // either of them failed.
    source.release(source.data);
    converted = converted && readWhole(marked.text(), result);
  }
  // Each file is removed only if it was made here, whatever the outcome of the conversions.
  if (haveWords) removeFile(words.text());
  if (haveMarked) removeFile(marked.text());
  out << "\nHtml hit highlight test on file " << name << ": ";
  // The markers must enclose exactly the added word; a hit number off by one would put them around
  // another word and fail the search.
  const bool passed = converted && result.find(std::string("{{{") + kLastWord + "}}}") != std::string::npos;
  out << (passed ? "PASSED\n" : "FAILED\n");
  return passed ? 0 : -1;
}

/*
 * Tests the callback records of documents and data sources, the list of providers that claim
 * documents by prefix, and the splitting of document names for display. Small derived classes
 * supply text from memory, and global counters record deletions and releases, since plain function
 * pointers cannot carry test state. Much of the checking is about ownership: who releases a
 * record, how often, and what a stale record answers.
 */
#include "IMPORT/generic_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/data_source_list.h"
#include "IMPORT/input_source_ex.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/xstring.h"

// Packed fields are copied before gtest binds a reference to them.
template <typename T>
static T lx_copy(T v) {
  return v;
}

namespace {

// Raised by the StringSource destructor, which shows whether a release really deleted the object.
int gDeleted = 0;

class StringSource : public GenericInputSource {
 public:
  StringSource(const FileInfo* info, std::string text) : GenericInputSource(info), text_(std::move(text)) {}
  ~StringSource() override { ++gDeleted; }
  int32_t read(void* buffer, int32_t count) override {
    // Negative when the position was set past the end. The copy is then skipped, as a negative
    // count would turn into a huge size, and 0 is returned. Reading does not move the position;
    // only seek does.
    const int32_t left = static_cast<int32_t>(text_.size()) - position();
    const int32_t n = count < left ? count : left;
    if (n > 0) std::memcpy(buffer, text_.data() + position(), static_cast<size_t>(n));
    return n < 0 ? 0 : n;
  }
  uint32_t getSize() const override { return static_cast<uint32_t>(text_.size()); }

 private:
  std::string text_;
};

class TwoDocs : public GenericDataSource {
 public:
  // Each call makes a new source that nothing here keeps: the record filled in owns it, and the
  // caller frees it through release.
  int32_t getNextDoc(lxhInputSource* out) override {
    if (next_ >= 2) return -1;
    FileInfo info;
    std::strcpy(info.name, next_ == 0 ? "first" : "second");
    (new StringSource(&info, "doc"))->makeInputSource(out);
    ++next_;
    return 0;
  }
  int32_t rewind() override {
    next_ = 0;
    return 0;
  }
  int next_ = 0;
};

}  // namespace

TEST(GenericInputSourceTest, RecordReadsThroughTheObjectAndReleaseDeletes) {
  FileInfo info;
  std::strcpy(info.name, "mem.txt");
  std::strcpy(info.displayName, "   ");
  auto* s = new StringSource(&info, "hello");
  lxhInputSource r;
  s->makeInputSource(&r);
  EXPECT_STREQ(r.name, "mem.txt");
  EXPECT_EQ(lx_copy(r.displayName), nullptr);  // blank display name
  EXPECT_EQ(lx_copy(r.size), 5u);
  // Zeroed, so that the four bytes read form a terminated string.
  char buf[8] = {};
  EXPECT_EQ(r.seek(r.data, 1), 1);
  // Eight bytes are asked for at position 1 of "hello", and the four that remain are returned.
  EXPECT_EQ(r.read(r.data, buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  gDeleted = 0;
  r.release(r.data);
  EXPECT_EQ(gDeleted, 1);
  // The record's data is now stale: the callbacks refuse it.
  EXPECT_EQ(r.read(r.data, buf, 8), -1);
  // A refused seek gives 0, not the position asked for, while a refused read gives -1.
  EXPECT_EQ(r.seek(r.data, 3), 0);
  // A second release of the same record must not delete again, so the count stays at 1.
  r.release(r.data);
  EXPECT_EQ(gDeleted, 1);
}

TEST(GenericDataSourceTest, RecordWalksDocuments) {
  auto* ds = new TwoDocs;
  ds->name() = "two";
  DataSourceRecord rec;
  ds->makeDataSourceRecord(&rec);
  EXPECT_EQ(lx_copy(rec.structSize), 0);  // the whole record is cleared
  EXPECT_STREQ(rec.name, "two");
  ASSERT_EQ(rec.rewind(rec.data), 0);
  lxhInputSource doc;
  int n = 0;
  // The record is reused, so each document is released before the next one overwrites it.
  while (rec.getNextDoc(rec.data, &doc) != -1) {
    ++n;
    doc.release(doc.data);
  }
  EXPECT_EQ(n, 2);
  rec.release(rec.data);
  // The record still holds the address of the deleted source; the live set is what turns the call
  // into -1.
  EXPECT_EQ(rec.rewind(rec.data), -1);  // released
}

namespace {
int gOpenFails = 0;
int gReleased = 0;
InputSourceEx* gProviderDoc = nullptr;
int32_t openDoc(void*, const char*, lxhInputSource* out) {
  if (gOpenFails) return -1;
  out->copy(*gProviderDoc->record());
  // The copied release is replaced by a counter, as the test's own doc still owns the memory
  // behind the record.
  out->release = [](void*) { ++gReleased; };
  return 0;
}
// Returns the number behind the provider's data pointer, so the 7 expected later shows both that
// the pointer came back and that the result was passed on.
int32_t openDs(void* data, const char*, DataSourceRecord*) { return *static_cast<int*>(data); }
}  // namespace

TEST(DataSourceListTest, PrefixesClaimWithCaseAndDocumentsLoadIntoMemory) {
  InputSourceEx doc;
  std::memcpy(doc.setMemoryText(3), "xyz", 3);
  gProviderDoc = &doc;
  int dsResult = 7;
  DataSourceList list;
  DataSourceProviderInfo p;
  p.name = "odbc://";
  p.data = &dsResult;
  p.openDocument = &openDoc;
  p.openDataSource = &openDs;
  list.addProvider(p);
  EXPECT_EQ(list.findProvider("odbc://table/1"), 0);
  EXPECT_EQ(list.findProvider("ODBC://table/1"), -1);
  EXPECT_EQ(list.findProvider("file.txt"), -1);
  DataSourceRecord rec;
  EXPECT_EQ(list.openDataSource("odbc://t", &rec), 7);
  EXPECT_EQ(list.openDataSource("x://t", &rec), -1);

  gReleased = 0;
  gOpenFails = 1;
  EXPECT_EQ(list.openDocument("odbc://t/1"), nullptr);
  // A failed open hands over nothing, so nothing may be released.
  EXPECT_EQ(gReleased, 0);
  gOpenFails = 0;
  InputSourceEx* got = list.openDocument("odbc://t/1");
  ASSERT_NE(got, nullptr);
  // The provider's record is already released when openDocument returns; the text must therefore
  // have been read into the new source, which the caller deletes.
  EXPECT_EQ(gReleased, 1);
  EXPECT_STREQ(got->memoryText(), "xyz");
  delete got;
  EXPECT_EQ(list.openDocument("ODBC://t/1"), nullptr);
}

TEST(SplitDocumentNameTest, Cases) {
  struct Case {
    const char* name;
    const char* display;
    const char* location;
    const char* shortName;
  };
  // A display name with a folder replaces both parts, one without only the short name. In a
  // container path the part after ">3|" is the member: its folder joins the location after an
  // arrow. A bare '>' as in a>b.txt is part of an ordinary name.
  const Case cases[] = {
      {"/docs/a/report.txt", nullptr, "/docs/a", "report.txt"},
      {"/docs/a/report.txt", "Annual report", "/docs/a", "Annual report"},
      {"/docs/a/report.txt", "/shown/b/name.txt", "/shown/b", "name.txt"},
      {"/mail/box.zip>3|page.htm", nullptr, "/mail/box.zip", "page.htm"},
      {"/mail/box.zip>3|docs/sub/page.htm", nullptr, "/mail/box.zip --> docs/sub", "page.htm"},
      {"/report.txt", nullptr, "/", "report.txt"},
      {"report.txt", nullptr, "", "report.txt"},
      {"/docs/a/report.txt", "  ", "/docs/a", "report.txt"},  // a blank display name is not used
      {"/docs/a/", nullptr, "/docs/a", ""},
      {"/docs/a>b.txt", nullptr, "/docs", "a>b.txt"},  // a file's own name
  };
  for (const auto& c : cases) {
    XString location, shortName;
    splitDocumentName(location, shortName, c.name, c.display);
    EXPECT_STREQ(location.text(), c.location) << c.name;
    EXPECT_STREQ(shortName.text(), c.shortName) << c.name;
  }
}

TEST(DataSourceListTest, ManyProvidersKeepTheirOwnPrefixes) {
  DataSourceList list;
  std::vector<std::string> prefixes;
  // All the strings are made before any c_str() is taken, because a growing vector moves its
  // strings and could leave such pointers dangling.
  for (int i = 0; i < 40; ++i) prefixes.push_back("p" + std::to_string(i) + "://");
  for (const std::string& p : prefixes) {
    DataSourceProviderInfo info;
    info.name = p.c_str();
    list.addProvider(info);
  }
  EXPECT_EQ(list.count(), 40);
  EXPECT_EQ(list.findProvider("p39://doc"), 39);
  EXPECT_EQ(list.findProvider("p0://doc"), 0);
}

// A late-bound client of the engine's automation server. It does not link
// the engine: it registers liblexcore.so with lxhregsvr into a registry of
// its own, creates the server by its ProgID and reaches everything through
// GetIDsOfNames and Invoke.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/class_activation.h"
#include "support/dispatch_client.h"
#include "support/fake_client.h"
#include "support/program_run.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace {

using lx::RegistryRoot;
using lxtest::DispatchClient;
using lxtest::ScopedRegistry;

// A null second argument makes realpath allocate the result, so it is freed here. A path that
// cannot be resolved gives an empty string, and free accepts the null pointer.
std::string realPath(const char* path) {
  char* full = realpath(path, nullptr);
  std::string out = full ? full : "";
  free(full);
  return out;
}

// Nothing inside s is escaped, so s must not contain a single quote itself.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The arguments are appended as they stand: callers quote paths themselves and leave switches such
// as -u bare. An empty string runs the program with no argument at all.
lxtest::ProgramRun regsvr(const std::string& arguments) {
  return lxtest::runCommand(quoted(LXHREGSVR_PROGRAM) + " " + arguments);
}

// Each test gets a fixture object of its own, so the registry and folders below exist before SetUp
// registers the library and outlast TearDown. A fatal failure in SetUp skips the test body.
class AutomationClient : public ::testing::Test {
 protected:
  void SetUp() override {
    const lxtest::ProgramRun run = regsvr(quoted(LEXCORE_SHARED_LIBRARY));
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("DllRegisterServer: 0x00000000"), std::string::npos) << run.out;
  }
  // The test body's clients are locals and have been destroyed by now, so a library that only they
  // kept loaded can be let go before the next test counts loaded libraries.
  void TearDown() override { lx::freeUnusedLibraries(); }

  // The server made by its ProgID, placed on the test's folders.
  DispatchClient newServer() {
    lx::IDispatch* object = nullptr;
    // EXPECT is used because ASSERT returns void and cannot stand in a function with a result.
    // After a failure the client is still returned, which is why tests check it with ASSERT_TRUE.
    EXPECT_EQ(lx::createInstanceByProgId("LexhoundEngine.Server", lx::IID_IDispatch, reinterpret_cast<void**>(&object)),
              lx::S_OK);
    DispatchClient server(object);
    // Both folders are set before any test calls Initialize.
    EXPECT_EQ(server.put("HomeDir", home.path()), lx::S_OK);
    EXPECT_EQ(server.put("PrivateDir", work.path()), lx::S_OK);
    return server;
  }

  ScopedRegistry registry;  // LEXCORE_REGISTRY for this process and lxhregsvr
  lxtest::TempDir home, work, docs;
};

TEST_F(AutomationClient, RegistrationNamesTheLibraryAndMinusURemovesIt) {
  lx::GUID clsid{};
  // The class id is looked up from the ProgID, so the test follows whatever id the library
  // registers.
  ASSERT_EQ(lx::classIdOfProgId("LexhoundEngine.Server", &clsid), lx::S_OK);
  const std::string classKey = "CLSID\\" + lx::guidText(clsid);
  // The registered path is expected in resolved form, so the build's path goes through realPath
  // before the comparison.
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, classKey + "\\InprocServer32", ""),
            realPath(LEXCORE_SHARED_LIBRARY));
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, classKey + "\\InprocServer32", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, classKey + "\\ProgID", ""), "LexhoundEngine.Server");

  // Twice keeps the ProgID and class keys' own values.
  lx::registrySetValue(RegistryRoot::ClassesRoot, "LexhoundEngine.Server", "", lx::kRegSz,
                       lx::registryStringData("Renamed"));
  // The default value was changed to "Renamed" between the two registrations, so a second run that
  // wrote it again would show here.
  ASSERT_EQ(regsvr(quoted(LEXCORE_SHARED_LIBRARY)).exitCode, 0);
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::ClassesRoot, "LexhoundEngine.Server", ""), "Renamed");

  const lxtest::ProgramRun removed = regsvr("-u " + quoted(LEXCORE_SHARED_LIBRARY));
  EXPECT_EQ(removed.exitCode, 0) << removed.out;
  EXPECT_NE(removed.out.find("DllUnregisterServer: 0x00000000"), std::string::npos) << removed.out;
  // The key must go even though its value is no longer the one registration wrote.
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::ClassesRoot, "LexhoundEngine.Server"));
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::ClassesRoot, classKey));
  void* object = nullptr;
  // Without the ProgID key the name cannot be turned into a class id, so the error is about the
  // class string and not about an unregistered class.
  EXPECT_EQ(lx::createInstanceByProgId("LexhoundEngine.Server", lx::IID_IDispatch, &object), lx::CO_E_CLASSSTRING);
}

TEST_F(AutomationClient, TheProgramRefusesWhatItCannotLoad) {
  const std::string relative = regsvr("liblexcore.so").out;
  EXPECT_NE(relative.find("not an absolute path"), std::string::npos) << relative;
  EXPECT_EQ(regsvr("liblexcore.so").exitCode, 2);
  EXPECT_EQ(regsvr("").exitCode, 2);
  EXPECT_EQ(regsvr("-x " + quoted(LEXCORE_SHARED_LIBRARY)).exitCode, 2);
  // The path is absolute, so it passes the check above and fails at loading: exit 1, where bad
  // arguments give 2.
  EXPECT_EQ(regsvr(quoted(docs.write("text.so", "no library"))).exitCode, 1);
}

TEST_F(AutomationClient, InitializesTheEngineAndShutsItDown) {
  DispatchClient server = newServer();
  ASSERT_TRUE(server);
  EXPECT_EQ(server.number("MajorVersion"), 5);
  // A put on this property must raise an exception through Invoke, and the next read shows that
  // the value stayed 5.
  EXPECT_EQ(server.put("MajorVersion", lx::variantOfI2(6)), lx::DISP_E_EXCEPTION);
  EXPECT_EQ(server.number("MajorVersion"), 5);
  EXPECT_EQ(server.text("InitMessage"), "Not initialized");
  // Automation's true is -1, so number gives -1 for success and 0 for false.
  EXPECT_EQ(server.number("Initialize"), -1);
  // The lower-case spelling is deliberate: names must resolve whatever their case, and this one
  // must still be told apart from Initialize.
  EXPECT_EQ(server.number("initialized"), -1);
  EXPECT_EQ(server.text("InitMessage"), "Initialized OK");
  EXPECT_EQ(server.number("Initialize"), -1);
  server.call("Shutdown");
  EXPECT_EQ(server.number("Initialized"), 0);
  EXPECT_EQ(server.text("InitMessage"), "Shutdown");
  server.call("Shutdown");  // twice is harmless
  EXPECT_EQ(server.text("InitMessage"), "Shutdown");
}

TEST_F(AutomationClient, TheClientsMessageHandlerHearsTheEngine) {
  // The handler is a local declared outside the block, so it outlives the server that refers to it
  // and its count can be read afterwards.
  lxtest::FakeClient handler;
  handler.method("ReceiveInfoMessage", {lx::VT_BSTR}).method("ReceiveErrorMessage", {lx::VT_BSTR});
  {
    DispatchClient server = newServer();
    ASSERT_EQ(server.put("MessageHandler", lx::variantOfDispatch(&handler)), lx::S_OK);
    // This is set before Initialize because the test message is expected during that call, exactly
    // once.
    server.put("SendTestInfo", lx::variantOfBool(true));
    ASSERT_EQ(server.number("Initialize"), -1);
    EXPECT_EQ(handler.callsOf("ReceiveInfoMessage"),
              std::vector<std::string>{"(\"$I 0000 This is a test info message\")"});
    EXPECT_TRUE(handler.callsOf("ReceiveErrorMessage").empty());
  }
  EXPECT_EQ(handler.refCount(), 1u);  // the server and the engine let it go
}

TEST_F(AutomationClient, LibraryStaysWhileAnObjectLivesAndThenGoes) {
  DispatchClient server = newServer();
  ASSERT_EQ(lx::loadedServerLibraries(), 1);
  DispatchClient converter = server.object("NewFileConverter");
  ASSERT_TRUE(converter);
  // Only the server object goes here; the converter it made is still alive and must be enough to
  // keep the library loaded.
  server.reset();
  lx::freeUnusedLibraries();
  EXPECT_EQ(lx::loadedServerLibraries(), 1);  // the converter holds it
  converter.reset();
  lx::freeUnusedLibraries();
  EXPECT_EQ(lx::loadedServerLibraries(), 0);
  // And loads again when asked.
  DispatchClient again = newServer();
  EXPECT_EQ(again.number("MinorVersion"), 25);
}

TEST_F(AutomationClient, OptionsAndConversionThroughTheServer) {
  DispatchClient server = newServer();
  ASSERT_EQ(server.number("Initialize"), -1);
  {
    DispatchClient options = server.object("NewOptions");
    ASSERT_TRUE(options);
    const int32_t title = options.number("TitleSize");
    // Adding to the value just read makes the new one differ from it, whatever the default is.
    options.put("TitleSize", lx::variantOfI4(title + 10));
    options.call("Save");
    // A second options object is asked, so the value must come from what Save stored and not from
    // the first object.
    EXPECT_EQ(server.object("NewOptions").number("TitleSize"), title + 10);
  }

  const std::string input = docs.write("note.txt", "one two three four five");
  DispatchClient converter = server.object("NewFileConverter");
  converter.put("InputFile", input);
  converter.put("OutputFormat", lx::variantOfI4(202));
  converter.put("BeforeHit", std::string("["));
  converter.put("AfterHit", std::string("]"));
  converter.put("OutputToString", lx::variantOfBool(true));
  // The range and the single number together mean words 1 to 3, counted from 1: "one", "two" and
  // "three" get brackets and "four" does not.
  converter.put("Hits", std::string("[1,2](3)"));
  converter.call("Execute");
  const std::string bracketed = converter.text("OutputString");
  EXPECT_NE(bracketed.find("[one] [two] [three] four"), std::string::npos) << bracketed;
  converter.put("Hits", std::string("1 2 3"));
  converter.call("Execute");
  // The same converter runs twice, so equality also shows that the second output replaces the
  // first and is not added to it.
  EXPECT_EQ(converter.text("OutputString"), bracketed);
  EXPECT_EQ(converter.object("Errors").number("Count"), 0);

  DispatchClient words = server.object("NewWordListBuilder");
  ASSERT_TRUE(words);
  // Positions start at 0, so Count is one past the last word and must give the placeholder text.
  EXPECT_EQ(words.text("GetNthWord", {lx::variantOfI2(words.number("Count"))}), "(none)");
  server.call("Shutdown");
}

TEST_F(AutomationClient, IndexesAFolderAndSearchesItThroughTheJobs) {
  const std::map<std::string, std::string> documents = {
      {"harbour.txt", "the harbour lights and the harbour wall"},
      {"storm.txt", "a storm over the lighthouse"},
      {"calm.txt", "calm water near the harbour"},
  };
  for (const auto& [name, text] : documents) docs.write(name, text);
  // The index lies outside the documents folder, so its own files are not among those being
  // indexed.
  const std::string index = work.file("index");
  DispatchClient server = newServer();
  ASSERT_EQ(server.number("Initialize"), -1);

  DispatchClient indexJob = server.object("NewIndexJob");
  ASSERT_TRUE(indexJob);
  indexJob.put("IndexName", std::string("Notes"));
  indexJob.put("IndexPath", index);
  indexJob.put("ToAddDir", docs.path());
  indexJob.put("ActionCreate", lx::variantOfBool(true));
  indexJob.put("ActionAdd", lx::variantOfBool(true));
  EXPECT_EQ(indexJob.number("Execute"), 0);
  EXPECT_EQ(indexJob.object("Errors").number("Count"), 0);

  // The files and hits a request must find, counted from the documents.
  int32_t files = 0, hits = 0;
  // For "harbour" this gives 2 hits in harbour.txt, 1 in calm.txt and 0 in storm.txt, so files is
  // 2 and hits is 3. Splitting at spaces is enough because the texts are lower case without
  // punctuation.
  for (const auto& [name, text] : documents) {
    std::istringstream words(text);
    int32_t n = 0;
    for (std::string w; words >> w;) n += w == "harbour" ? 1 : 0;
    files += n > 0 ? 1 : 0;
    hits += n;
  }

  DispatchClient search = server.object("NewSearchJob");
  ASSERT_TRUE(search);
  search.put("IndexesToSearch", index);
  search.put("Request", std::string("harbour"));
  search.put("ResultsInMemory", lx::variantOfBool(true));
  EXPECT_EQ(search.number("Execute"), 0);
  EXPECT_EQ(search.number("FileCount"), files);
  EXPECT_EQ(search.number("HitCount"), hits);
  DispatchClient results = search.object("Results");
  ASSERT_TRUE(results);
  EXPECT_EQ(results.number("Count"), files);
  std::set<std::string> found;
  for (int32_t i = 0; i < results.number("Count"); ++i) {
    // GetNthDoc selects the document that DocName then describes, so it has to come first in each
    // round.
    EXPECT_EQ(results.number("GetNthDoc", {lx::variantOfI4(i)}), -1) << i;
    const std::string name = results.text("DocName");
    // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    found.insert(name.substr(name.rfind('/') + 1));
  }
  EXPECT_EQ(found, (std::set<std::string>{"calm.txt", "harbour.txt"}));

  // The same search on a worker, polled until it is done.
  DispatchClient threaded = server.object("NewSearchJob");
  threaded.put("IndexesToSearch", index);
  threaded.put("Request", std::string("storm or lighthouse"));
  threaded.call("ExecuteInThread");
  while (threaded.number("IsThreadDone") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Both words occur only in storm.txt, and a document matching both sides of the "or" counts
  // once. The count is read only after the worker reports that it is done.
  EXPECT_EQ(threaded.number("FileCount"), 1);

  // The words of the index through WordListBuilder.
  DispatchClient words = server.object("NewWordListBuilder");
  EXPECT_EQ(words.number("OpenIndex", {lx::variantOfText(index.c_str())}), 0);
  const int32_t listed = words.number("ListWords", {lx::variantOfText("harbour"), lx::variantOfI2(1)});
  // More than one word must come back, so the list has to hold neighbours as well as the word
  // asked for.
  ASSERT_GT(listed, 1);
  bool sawHarbour = false;
  for (int16_t i = 0; i < listed; ++i) {
    std::string w = words.text("GetNthWord", {lx::variantOfI2(i)});
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    sawHarbour |= w == "harbour";
  }
  EXPECT_TRUE(sawHarbour);
  EXPECT_EQ(words.text("GetNthWord", {lx::variantOfI2(static_cast<int16_t>(listed))}), "(none)");
  words.call("CloseIndex");

  // A search job keeps the library after its server is gone.
  server.reset();
  // Every object but the search job is released, so the count of 1 below can only be due to that
  // job.
  results.reset();
  indexJob.reset();
  threaded.reset();
  words.reset();
  lx::freeUnusedLibraries();
  EXPECT_EQ(lx::loadedServerLibraries(), 1);
  search.reset();
  lx::freeUnusedLibraries();
  EXPECT_EQ(lx::loadedServerLibraries(), 0);
}

}  // namespace

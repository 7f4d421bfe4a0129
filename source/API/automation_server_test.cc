/*
 * Drives the server object as a client does, from the class factory through properties and methods
 * called by name, and checks its effect on the engine. The engine is shared by the whole process,
 * so the tests watch its use count to see which server started or ended a use. Reference counts of
 * a fake handler show who holds it at each step. The fixture supplies the folders and ends any use
 * that is left over, so that the next test begins without an engine.
 */
#include "API/automation_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "API/class_factory.h"
#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_vb_api.h"
#include "API/vb_interface.h"
#include "tests/support/dispatch_client.h"
#include "tests/support/fake_client.h"
#include "tests/support/temp_dir.h"

namespace {

using lx::VARIANT;
using lxtest::DispatchClient;
using lxtest::FakeClient;
using Calls = std::vector<std::string>;

// A server made through the class factory, as a client makes it.
DispatchClient newServer() {
  lx::IClassFactory* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(lx::guidRecord(lx::kClsidServer), lx::guidRecord(lx::IID_IClassFactory),
                              reinterpret_cast<void**>(&factory)),
            lx::S_OK);
  // An empty client is returned, so the calling test fails on its own checks and does not go
  // through a null factory.
  if (!factory) return DispatchClient();
  lx::IDispatch* server = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, lx::IID_IDispatch, reinterpret_cast<void**>(&server)), lx::S_OK);
  // The server does not need the factory any longer; the returned client takes over the server's
  // one reference.
  factory->Release();
  return DispatchClient(server);
}

class ServerTest : public ::testing::Test {
 protected:
  // The servers are locals of the test body and already gone here, so this matters when a test
  // leaves a use behind. Both parts loop because several uses may be open, and each call is
  // expected to end one.
  void TearDown() override {
    while (vbMessageHandler()) lxhvbShutDown();
    while (dllInterface::current()) {
      int16_t r = 0;
      lxhsDoShutDown(&r);
    }
  }
  // Points a server at the fixture's folders.
  void place(const DispatchClient& server) {
    // These are only stored by the server and reach the engine at Initialize, so this has to come
    // before that call.
    EXPECT_EQ(server.put("HomeDir", home.path()), lx::S_OK);
    EXPECT_EQ(server.put("privatedir", work.path()), lx::S_OK);  // any case
  }

  lxtest::TempDir home, work;
};

TEST_F(ServerTest, VersionFieldsComeFromTheEngineAndAreReadOnly) {
  DispatchClient server = newServer();
  ASSERT_TRUE(server);
  VbVersion engine{};
  // Asks the engine directly, for comparison with the values the server copied when it was made.
  lxhvbVersion(&engine);
  EXPECT_EQ(server.number("MajorVersion"), engine.major);
  EXPECT_EQ(server.number("MajorVersion"), 5);
  EXPECT_EQ(server.number("MinorVersion"), engine.minor);
  EXPECT_EQ(server.number("build"), engine.build);  // the type library's spelling
  EXPECT_EQ(server.number("Build"), lx::kBuildNumber);

  // A refused write reaches the client as an exception result, and the read after the loop shows
  // that the value did not change.
  for (const char* name : {"MajorVersion", "MinorVersion", "Build", "Initialized", "InitMessage"})
    EXPECT_EQ(server.put(name, lx::variantOfI2(9)), lx::DISP_E_EXCEPTION) << name;
  EXPECT_EQ(server.number("MajorVersion"), engine.major);

  EXPECT_EQ(server.number("Initialized"), 0);
  EXPECT_EQ(server.text("InitMessage"), "Not initialized");
  for (const char* name : {"SendTestError", "SendTestInfo", "SendTestQuestion"})
    EXPECT_EQ(server.number(name), 0) << name;
}

TEST_F(ServerTest, DispidsAreFixedAndSevenIsUnused) {
  DispatchClient server = newServer();
  // Compiled clients may keep these numbers and call by them without asking for the name, so a
  // member must not be renumbered.
  const std::vector<std::pair<const char*, lx::DISPID>> members = {
      {"DebugLogName", 1},       {"HomeDir", 2},           {"PrivateDir", 3},
      {"SendTestError", 4},      {"SendTestInfo", 5},      {"SendTestQuestion", 6},
      {"MajorVersion", 8},       {"MinorVersion", 9},      {"Build", 10},
      {"Initialized", 11},       {"InitMessage", 12},      {"MessageHandler", 13},
      {"Initialize", 14},        {"NewOptions", 15},       {"NewIndexJob", 16},
      {"NewSearchJob", 17},      {"NewFileConverter", 18}, {"Shutdown", 19},
      {"NewWordListBuilder", 20}};
  for (const auto& [name, id] : members) EXPECT_EQ(server.id(name), id) << name;
  VARIANT out;
  lx::VariantInit(&out);
  // No row has the number 7, so the lookup itself has to fail, before any get function is called.
  EXPECT_EQ(server.get()->Invoke(7, lx::IID_NULL, 0, lx::DISPATCH_PROPERTYGET, nullptr, &out, nullptr, nullptr),
            lx::DISP_E_MEMBERNOTFOUND);
}

TEST_F(ServerTest, InitializeStartsTheEngineOnceUntilShutdown) {
  DispatchClient server = newServer();
  place(server);
  // The method's result is read like a number: -1 stands for success, as in a VARIANT_BOOL.
  EXPECT_EQ(server.number("Initialize"), -1);
  EXPECT_EQ(server.number("Initialized"), -1);
  const std::string message = server.text("InitMessage");
  EXPECT_EQ(message, "Initialized OK");
  ASSERT_NE(dllInterface::current(), nullptr);
  // The count is what tells a stored answer from a second start: a repeated call that reached the
  // engine could return the same -1 and the same message.
  EXPECT_EQ(dllInterface::current()->useCount(), 1);

  // Again: the stored answer, the engine not asked a second time.
  EXPECT_EQ(server.number("Initialize"), -1);
  EXPECT_EQ(server.text("InitMessage"), message);
  EXPECT_EQ(dllInterface::current()->useCount(), 1);

  // This was the only use, so the engine object itself goes away.
  server.call("Shutdown");
  EXPECT_EQ(dllInterface::current(), nullptr);
  EXPECT_EQ(server.number("Initialized"), 0);
  EXPECT_EQ(server.text("InitMessage"), "Shutdown");

  // After Shutdown it may start again.
  EXPECT_EQ(server.number("Initialize"), -1);
  EXPECT_NE(dllInterface::current(), nullptr);
  // The server is started at this point and gets no Shutdown call, so the engine can only be ended
  // by the destructor.
  server.reset();  // destruction shuts down
  EXPECT_EQ(dllInterface::current(), nullptr);
}

TEST_F(ServerTest, FailedInitializeReportsAndItsShutdownLeavesTheEngine) {
  DispatchClient running = newServer();
  place(running);
  // Holds one use during the whole test, so a wrongly ended use would show.
  ASSERT_EQ(running.number("Initialize"), -1);

  DispatchClient failing = newServer();
  // A path of 601 characters, which the engine is expected to refuse with a message that names the
  // setting.
  const std::string tooLong = "/" + std::string(600, 'h');
  failing.put("HomeDir", tooLong);
  failing.put("PrivateDir", work.path());
  EXPECT_EQ(failing.number("Initialize"), 0);
  EXPECT_EQ(failing.number("Initialized"), 0);
  const std::string message = failing.text("InitMessage");
  // The dashes are the buffer's starting text, so any other text was written by the engine.
  EXPECT_NE(message, "--");
  EXPECT_NE(message.find("HomeDir"), std::string::npos) << message;

  // The text changes although nothing was started, but the engine is not called, because this
  // server's initialized_ is 0. Otherwise the running server's only use would end here and
  // current() would be null.
  failing.call("Shutdown");
  EXPECT_EQ(failing.text("InitMessage"), "Shutdown");
  ASSERT_NE(dllInterface::current(), nullptr);  // the other server's use stands
  EXPECT_EQ(dllInterface::current()->useCount(), 1);
  running.call("Shutdown");
  EXPECT_EQ(dllInterface::current(), nullptr);
}

TEST_F(ServerTest, MessageHandlerGetsTheTestMessagesAndIsCounted) {
  FakeClient handler;
  // The question method is registered but should not be called, as SendTestQuestion stays off; an
  // unwanted call would show up in the list compared below.
  handler.method("ReceiveErrorMessage", {lx::VT_BSTR})
      .method("ReceiveInfoMessage", {lx::VT_BSTR})
      .method("ReceiveQuestion", {lx::VT_BSTR}, lx::VT_I4,
              [](const std::vector<VARIANT>&) { return lx::variantOfI4(0); });
  {
    // The inner scope ends the server before the last checks, which look at what its destructor
    // left behind.
    DispatchClient server = newServer();
    place(server);
    EXPECT_EQ(server.put("MessageHandler", lx::variantOfDispatch(&handler)), lx::S_OK);
    EXPECT_EQ(handler.refCount(), 2u);  // the test's and the server's
    DispatchClient read = server.object("MessageHandler");
    EXPECT_EQ(read.get(), static_cast<lx::IDispatch*>(&handler));
    // The third reference belongs to the value just read; the reset that follows gives it back.
    EXPECT_EQ(handler.refCount(), 3u);
    read.reset();

    server.put("SendTestInfo", lx::variantOfBool(true));
    server.put("SendTestError", lx::variantOfI4(7));  // any non-zero value is on
    // The 7 was stored as 1 and is read back as VARIANT_TRUE, which is -1.
    EXPECT_EQ(server.number("SendTestError"), -1);
    ASSERT_EQ(server.number("Initialize"), -1);
    EXPECT_EQ(handler.calls(), (Calls{"ReceiveInfoMessage(\"$I 0000 This is a test info message\")",
                                      "ReceiveErrorMessage(\"$E 0000 This is a test error message\")"}));

    // A second server while the engine holds a handler only adds a use.
    DispatchClient second = newServer();
    place(second);
    EXPECT_EQ(second.number("Initialize"), -1);
    // The engine wrote no message for the added use, so the starting text of the buffer is still
    // there.
    EXPECT_EQ(second.text("InitMessage"), "--");
    // Ends just the second server's use; the first server's keeps the engine alive.
    second.reset();
    EXPECT_NE(dllInterface::current(), nullptr);
  }
  EXPECT_EQ(dllInterface::current(), nullptr);
  EXPECT_EQ(vbMessageHandler(), nullptr);
  // Both the engine and the server have let go of the handler, which leaves the reference of the
  // test itself.
  EXPECT_EQ(handler.refCount(), 1u);
}

TEST_F(ServerTest, MessageHandlerSetToNothingIsReleased) {
  FakeClient handler;
  DispatchClient server = newServer();
  ASSERT_EQ(server.put("MessageHandler", lx::variantOfDispatch(&handler)), lx::S_OK);
  EXPECT_EQ(handler.refCount(), 2u);
  // Built by hand as an object variant with a null pointer, the form in which a client passes
  // Nothing. An empty variant would have another type.
  VARIANT nothing;
  lx::VariantInit(&nothing);
  nothing.vt = lx::VT_DISPATCH;
  nothing.pdispVal = nullptr;
  EXPECT_EQ(server.put("MessageHandler", nothing), lx::S_OK);
  EXPECT_EQ(handler.refCount(), 1u);
  // The property now reads as a null object, so the client made from it is empty.
  EXPECT_FALSE(server.object("MessageHandler"));
}

TEST_F(ServerTest, DebugLogNameSwitchesTheLogOnAtInitialize) {
  const std::string logPath = work.file("server.log");
  {
    DispatchClient server = newServer();
    place(server);
    // The put stores the name only; the log is switched on inside Initialize, before its first
    // line is written.
    server.put("DebugLogName", logPath);
    ASSERT_EQ(server.number("Initialize"), -1);
  }
  lxhsDebugLogEx("", 0);
  const std::string log = lxtest::readFile(logPath);
  // The label and the number are written by one debugLogNumber call, so they are looked for as one
  // text.
  EXPECT_NE(log.find("automation server, build " + std::to_string(lx::kBuildNumber)), std::string::npos) << log;
  EXPECT_NE(log.find("Server.Initialize"), std::string::npos);
}

TEST_F(ServerTest, NewMethodsHandOutObjectsOfTheirClasses) {
  DispatchClient server = newServer();
  const std::vector<std::pair<const char*, lx::GUID>> makers = {{"NewOptions", lx::kIidOptions},
                                                                {"NewIndexJob", lx::kIidIndexJob},
                                                                {"NewSearchJob", lx::kIidSearchJob},
                                                                {"NewFileConverter", lx::kIidFileConverter},
                                                                {"NewWordListBuilder", lx::kIidWordListBuilder}};
  for (const auto& [name, iid] : makers) {
    DispatchClient made = server.object(name);
    ASSERT_TRUE(made) << name;
    void* asked = nullptr;
    EXPECT_EQ(made.get()->QueryInterface(iid, &asked), lx::S_OK) << name;
    // Being refused the server's interface shows that the object answers for its own class and
    // does not accept every identifier.
    EXPECT_EQ(made.get()->QueryInterface(lx::kIidServer, &asked), lx::E_NOINTERFACE) << name;
    // Gives back the reference that the successful QueryInterface added; the refused one added
    // none.
    made.get()->Release();
    // AddRef answers the new count, so 2 means that the client alone held the object and the maker
    // kept no reference. The Release after it restores the count.
    EXPECT_EQ(static_cast<lx::IUnknown*>(made.get())->AddRef(), 2u) << name;  // one for the client only
    made.get()->Release();
  }
}

}  // namespace

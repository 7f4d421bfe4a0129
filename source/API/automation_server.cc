/*
 * Gives clients the root object of the automation server: it gathers settings as properties,
 * starts the engine with them and hands out the other objects. Settings are only stored when put;
 * Initialize passes them to the engine in one record and keeps the answer and the message for
 * later reads. Until Shutdown, further calls of Initialize return that stored answer, so a changed
 * setting has no effect before the next start. Destruction goes through the same shutdown and then
 * gives up the message handler.
 */
#include "API/automation_server.h"

#include <new>

#include "API/automation_jobs.h"
#include "API/automation_options.h"
#include "API/file_converter_object.h"
#include "API/lxh_vb_api.h"
#include "API/vb_interface.h"
#include "API/word_list_builder_object.h"
#include "OBJECTS/debug_log.h"

namespace lx {

namespace {

// A method without arguments that hands out a new object; the client owns
// its one reference (a null object when memory is short).
DispatchMember maker(const char* name, DISPID id, IDispatch* (*make)()) {
  return {name,
          id,
          MemberKind::kMethod,
          VT_DISPATCH,
          {},
          [make](DispatchObject&, VARIANT*, VARIANT* out) {
            // The type is set even when make returns null, so the client gets an empty object
            // reference and not an empty variant.
            out->vt = VT_DISPATCH;
            out->pdispVal = make();
            return S_OK;
          },
          nullptr};
}

AutomationServer& server(DispatchObject& self) { return static_cast<AutomationServer&>(self); }

}  // namespace

const DispatchTable& AutomationServer::table() {
  using S = AutomationServer;
  namespace a = automation;
  static const DispatchTable t = {
      a::storedText<S>("DebugLogName", 1, &S::debugLogName_),
      a::storedText<S>("HomeDir", 2, &S::homeDir_),
      a::storedText<S>("PrivateDir", 3, &S::privateDir_),
      a::storedSwitch<S>("SendTestError", 4, &S::sendTestError_),
      a::storedSwitch<S>("SendTestInfo", 5, &S::sendTestInfo_),
      a::storedSwitch<S>("SendTestQuestion", 6, &S::sendTestQuestion_),
      a::readOnlyShort<S>("MajorVersion", 8, &S::majorVersion_),
      a::readOnlyShort<S>("MinorVersion", 9, &S::minorVersion_),
      a::readOnlyLong<S>("Build", 10, &S::build_),
      a::readOnlyShort<S>("Initialized", 11, &S::initialized_),
      a::readOnlyText<S>("InitMessage", 12, &S::initMessage_),
      {"MessageHandler",
       13,
       MemberKind::kStored,
       VT_DISPATCH,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfDispatch(server(self).messageHandler_);
         // The variant carries a reference of its own, which the reader releases; the server keeps
         // the one it holds.
         return S_OK;
       },
       [](DispatchObject& self, const VARIANT& v) {
         server(self).setMessageHandler(v.pdispVal);
         return S_OK;
       }},
      {"Initialize",
       14,
       MemberKind::kMethod,
       VT_I2,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfI2(server(self).initialize());
         return S_OK;
       },
       nullptr},
      maker("NewOptions", 15, &newAutomationOptions),
      maker("NewIndexJob", 16, &newIndexJob),
      maker("NewSearchJob", 17, &newSearchJob),
      maker("NewFileConverter", 18, &newFileConverterObject),
      {"Shutdown",
       19,
       MemberKind::kMethod,
       VT_EMPTY,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT*) {
         server(self).shutdown();
         return S_OK;
       },
       nullptr},
      maker("NewWordListBuilder", 20, &newWordListBuilderObject),
  };
  return t;
}

AutomationServer::AutomationServer() : AutomationObject(table(), kIidServer) {
  VbVersion version{};
  // Read at construction, so a client can ask for the version before it calls Initialize.
  lxhvbVersion(&version);
  majorVersion_ = version.major;
  minorVersion_ = version.minor;
  build_ = version.build;
}

// The engine was given the handler at initialisation, so its use ends before this object's
// reference is dropped. The base destructor runs last, which keeps the library locked during both
// steps.
AutomationServer::~AutomationServer() {
  shutdown();
  setMessageHandler(nullptr);
}

void AutomationServer::setMessageHandler(IDispatch* handler) {
  // The new handler is counted before the old one is released. When both are the same object and
  // this is its last reference, the other order would destroy it before it is stored again.
  if (handler) handler->AddRef();
  if (messageHandler_) messageHandler_->Release();
  messageHandler_ = handler;
}

int16_t AutomationServer::initialize() {
  if (initializeCalled_) return initialized_;
  // The log is named first, so that the lines that follow go into it.
  if (!debugLogName_.empty()) lxhvbDebugLog(debugLogName_.c_str());
  debugLogNumber("Lexhound automation server, build", build_);
  debugLog("Server.Initialize starting");

  VbInitInfo info;
  // The record points into this object's strings and the buffer below, which stay unchanged until
  // lxhvbInit returns.
  info.HomeDir = homeDir_.c_str();
  info.WorkDir = privateDir_.c_str();
  info.InitFlags = (sendTestError_ ? vbInitTestError : 0) | (sendTestInfo_ ? vbInitTestInfo : 0) |
                   (sendTestQuestion_ ? vbInitTestQuestion : 0);
  // The dashes remain as InitMessage when the engine writes no message of its own.
  char message[256] = "--";  // 255 for the engine, one that stays 0
  info.MessageBuffer = message;
  info.MessageBufferSize = 255;
  info.Initialized = 0;
  VARIANT handler;
  VariantInit(&handler);
  if (messageHandler_) handler = variantOfDispatch(messageHandler_);
  info.MessageHandler = toVbVariant(handler);

  lxhvbInit(&info);

  // Set whatever the engine answered, so a failed attempt is remembered too and needs a Shutdown
  // before the next try.
  initializeCalled_ = 1;
  initMessage_ = message;
  initialized_ = info.Initialized != -1 ? -1 : 0;
  debugLogString(initialized_ ? "Server.Initialize succeeded:" : "Server.Initialize failed:", message);
  // Drops the reference that variantOfDispatch added for the call; without a handler the variant
  // is empty and nothing happens.
  VariantClear(&handler);
  return initialized_;
}

void AutomationServer::shutdown() {
  debugLog("Server.Shutdown");
  // A server that never started the engine, or failed to, must not end a use that belongs to
  // another server.
  if (initialized_) lxhvbShutDown();
  initialized_ = 0;
  // Opens the way for a new Initialize, which otherwise would return the stored answer.
  initializeCalled_ = 0;
  initMessage_ = "Shutdown";
}

AutomationServer* newAutomationServer() { return new (std::nothrow) AutomationServer(); }

}  // namespace lx

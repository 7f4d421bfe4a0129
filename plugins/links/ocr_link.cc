/*
 * Forwards each OCR call through one process-wide table of function pointers into the engine
 * library, filled by AcquireOcrEngine and cleared by ReleaseOcrEngine. A user count in the table
 * decides when the library is loaded and unloaded. Calls that go through acquired() take a use
 * just for their own duration, so they load the engine only when nobody holds it. OCRInitialize
 * keeps its use, and OCRUninitialize gives it back. InModuleFolder switches the working directory
 * while the engine loads and during the calls that ask for it.
 */
#include "ocr_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/dynamic_library.h"
#include "platform/resource_strings.h"
#include "platform/system_info.h"

#ifndef OCR_ENGINE_FILE
#error "OCR_ENGINE_FILE names the engine library of the build"
#endif

namespace {

// The engine's entries have the shapes of the exports of the same names.
struct OcrEngineBinding {
  void* engine = nullptr;  // the loaded engine library
  int32_t users = 0;       // acquisitions not yet released
  decltype(&OCRInitialize) initialize = nullptr;
  decltype(&OCRUninitialize) uninitialize = nullptr;
  decltype(&OCRGetProductName) getProductName = nullptr;
  decltype(&OCRListFormats) listFormats = nullptr;
  decltype(&OCRPreferences) preferences = nullptr;
  decltype(&OCRProcessImagesEx) processImagesEx = nullptr;
  decltype(&OCRProcessImagesEx2) processImagesEx2 = nullptr;  // optional
  decltype(&OCRSetFlags) setFlags = nullptr;
  decltype(&OCRGetCurrentLanguage) getCurrentLanguage = nullptr;
  decltype(&OCRSetCurrentLanguage) setCurrentLanguage = nullptr;
  decltype(&OCRGetLanguageInfo) getLanguageInfo = nullptr;
  // Kept when the engine is unloaded, unlike the rest of the table.
  std::string moduleFolder;  // without the final '/'
};

OcrEngineBinding& ocr() {
  static OcrEngineBinding b;
  return b;
}

// The working directory of the call is the module's folder; the caller's is
// kept open and returned to by descriptor, so a path of any length comes
// back. Without it the folder is left alone.
class InModuleFolder {
 public:
  explicit InModuleFolder(const std::string& folder) {
    saved_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // When the folder cannot be entered the descriptor is dropped at once, and the -1 tells the
    // destructor that there is nothing to go back from.
    if (saved_ >= 0 && chdir(folder.c_str()) != 0) {
      close(saved_);
      saved_ = -1;
    }
  }
  ~InModuleFolder() {
    if (saved_ < 0) return;
    [[maybe_unused]] int back = fchdir(saved_);  // nothing more to try when it fails
    close(saved_);
  }
  InModuleFolder(const InModuleFolder&) = delete;
  InModuleFolder& operator=(const InModuleFolder&) = delete;

 private:
  int saved_ = -1;  // the caller's working directory
};

template <class Fn>
Fn entry(void* engine, const char* name) {
  // A missing symbol gives a null pointer, which AcquireOcrEngine checks for.
  return reinterpret_cast<Fn>(lx::librarySymbol(engine, name));
}

// Adds one user, loading the engine for the first. After true the caller owes one
// ReleaseOcrEngine; after false it owes nothing, as no user was counted.
bool AcquireOcrEngine() {
  OcrEngineBinding& b = ocr();
  if (b.users > 0) {
    ++b.users;
    return true;
  }
  std::string path;
  // The address of one of the module's own functions finds the file of this library rather than
  // that of the host program.
  if (!lx::modulePathOf(reinterpret_cast<const void*>(&OCRIsAvailable), &path)) return false;
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  b.moduleFolder = path.substr(0, slash);
  std::string enginePath = b.moduleFolder + "/" + lx::libraryFileName(OCR_ENGINE_FILE);
  void* engine;
  {
    // The module's folder is the working directory only while the library loads; the inner scope
    // brings the caller's back before anything else happens.
    InModuleFolder inFolder(b.moduleFolder);
    engine = lx::openLibrary(enginePath.c_str(), nullptr);
  }
  if (!engine) return false;
  // The entries are gathered in a separate table, so an engine that is refused leaves no pointers
  // in the shared one.
  OcrEngineBinding e;
  e.initialize = entry<decltype(e.initialize)>(engine, "OCRInitialize");
  e.uninitialize = entry<decltype(e.uninitialize)>(engine, "OCRUninitialize");
  e.getProductName = entry<decltype(e.getProductName)>(engine, "OCRGetProductName");
  e.listFormats = entry<decltype(e.listFormats)>(engine, "OCRListFormats");
  e.preferences = entry<decltype(e.preferences)>(engine, "OCRPreferences");
  e.processImagesEx = entry<decltype(e.processImagesEx)>(engine, "OCRProcessImagesEx");
  e.processImagesEx2 = entry<decltype(e.processImagesEx2)>(engine, "OCRProcessImagesEx2");
  e.setFlags = entry<decltype(e.setFlags)>(engine, "OCRSetFlags");
  e.getCurrentLanguage = entry<decltype(e.getCurrentLanguage)>(engine, "OCRGetCurrentLanguage");
  e.setCurrentLanguage = entry<decltype(e.setCurrentLanguage)>(engine, "OCRSetCurrentLanguage");
  e.getLanguageInfo = entry<decltype(e.getLanguageInfo)>(engine, "OCRGetLanguageInfo");
  // OCRProcessImagesEx2 is left out of the test: an engine without it is accepted, and acquired()
  // deals with the null entry.
  if (!e.initialize || !e.uninitialize || !e.getProductName || !e.listFormats || !e.preferences || !e.processImagesEx ||
      !e.setFlags || !e.getCurrentLanguage || !e.setCurrentLanguage || !e.getLanguageInfo) {
    lx::closeLibrary(engine);
    return false;
  }
  e.engine = engine;
  e.users = 1;
  // The assignment below replaces the whole table, so the folder has to be carried over first.
  e.moduleFolder = b.moduleFolder;
  b = e;
  return true;
}

// Nonzero when the last user's release unloaded the engine; else the users
// left. A release without a user changes nothing.
int32_t ReleaseOcrEngine() {
  OcrEngineBinding& b = ocr();
  if (b.users <= 0) return 0;
  if (--b.users > 0 || !b.engine) return b.users;
  bool freed = lx::closeLibrary(b.engine);
  std::string folder = b.moduleFolder;
  // Clears the entries along with the handle, since they point into a library that is no longer
  // mapped.
  b = OcrEngineBinding{};
  b.moduleFolder = folder;
  return freed ? 1 : 0;
}

// Acquires, calls, releases; 7 when the engine is not available.
template <class Fn, class... A>
int32_t acquired(Fn OcrEngineBinding::*member, bool inModuleFolder, A... args) {
  if (!AcquireOcrEngine()) return kOcrNotAvailable;
  // Read only after the acquisition, which fills the table. While OCRInitialize holds the engine
  // the count goes from 1 to 2 and back, with no load or unload.
  Fn fn = ocr().*member;
  int32_t result = kOcrNotAvailable;
  if (fn) {
    if (inModuleFolder) {
      // The scope ends before the release, so an unload happens in the caller's working directory.
      InModuleFolder inFolder(ocr().moduleFolder);
      result = fn(args...);
    } else {
      result = fn(args...);
    }
  }
  ReleaseOcrEngine();
  return result;
}

}  // namespace

int32_t OCRIsAvailable() {
  if (!AcquireOcrEngine()) return 0;
  ReleaseOcrEngine();
  return 1;
}

// The use taken here outlives the call. Two calls make two users, and the engine stays loaded
// until OCRUninitialize has been called twice.
int32_t OCRInitialize(intptr_t a, intptr_t b, intptr_t c) {
  if (!AcquireOcrEngine()) return kOcrNotAvailable;
  return ocr().initialize(a, b, c);
}

int32_t OCRUninitialize(intptr_t a) {
  if (!ocr().engine) return 0;
  // Has to come before the release, which may unmap the code being called.
  ocr().uninitialize(a);
  return ReleaseOcrEngine();
}

int32_t OCRGetProductName(intptr_t a, intptr_t b) { return acquired(&OcrEngineBinding::getProductName, false, a, b); }

int32_t OCRListFormats(intptr_t a, intptr_t b) { return acquired(&OcrEngineBinding::listFormats, true, a, b); }

int32_t OCRPreferences(intptr_t a, intptr_t b) { return acquired(&OcrEngineBinding::preferences, false, a, b); }

int32_t OCRProcessImagesEx(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g,
                           intptr_t h) {
  return acquired(&OcrEngineBinding::processImagesEx, true, a, b, c, d, e, f, g, h);
}

int32_t OCRProcessImagesEx2(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  // For an engine without this entry the library is still loaded and released around the answer 7.
  return acquired(&OcrEngineBinding::processImagesEx2, true, a, b, c, d);
}

int32_t OCRSetFlags(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  // Takes no use of its own, so it can neither load the engine nor keep it loaded.
  return ocr().engine ? ocr().setFlags(a, b, c, d) : kOcrNotAvailable;
}

int32_t OCRGetCurrentLanguage(intptr_t a) { return acquired(&OcrEngineBinding::getCurrentLanguage, false, a); }

int32_t OCRSetCurrentLanguage(intptr_t a) { return acquired(&OcrEngineBinding::setCurrentLanguage, false, a); }

int32_t OCRGetLanguageInfo(intptr_t a, intptr_t b) { return acquired(&OcrEngineBinding::getLanguageInfo, false, a, b); }

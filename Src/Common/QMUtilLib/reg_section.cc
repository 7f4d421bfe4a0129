/*
 * Finds, opens, walks, moves and deletes registry keys named by a root and a path. Exists caches
 * its answer in exists_, where -1 means not looked yet, and for roots with legacy handling it
 * first settles which vendor root the path lies under, moving a user's legacy tree across when
 * needed. Open and Close manage the one handle key_, and each enumeration step opens and closes it
 * again. Whatever changes the path has to drop both the handle and the cached answer. Some methods
 * report a WinException themselves, while Open, Close, Probe and the copying and migrating walks
 * let it through.
 */
#include "reg_section.h"

#include <atomic>
#include <vector>

#include "platform/unicode_text.h"
#include "win_exception.h"

namespace {

// The access-denied box shows once per process.
std::atomic<bool> gAccessDeniedShown{false};

size_t rootLength(const char16_t* root) { return std::char_traits<char16_t>::length(root); }

bool under(const std::u16string& path, const char16_t* root) { return lx::startsWithNoCase(path, root); }

// The path moved from one vendor root to the other: a path under from has
// that prefix (and the backslash after it) replaced, a path under neither
// gets to put in front, a path under to stays.
std::u16string switched(const std::u16string& path, const char16_t* to, const char16_t* from) {
  if (under(path, to)) return path;
  std::u16string rest = path;
  if (under(path, from)) {
    rest = path.substr(rootLength(from));
    // The separator is added again below, so it is dropped here to keep it from doubling. A path
    // that is just the old root leaves an empty rest and becomes the new root without a final
    // backslash.
    if (!rest.empty() && rest[0] == u'\\') rest.erase(0, 1);
  }
  std::u16string out = to;
  if (!rest.empty()) {
    out += u'\\';
    out += rest;
  }
  return out;
}

// An empty path stands for the root key itself, whose children must not begin with a backslash.
std::u16string child(const std::u16string& path, const char16_t* name) {
  return path.empty() ? std::u16string(name) : path + u"\\" + name;
}

// Reads a whole value of any type: false when it has 0 bytes. Throws.
bool readValue(lx::HKEY key, const std::u16string& name, uint32_t* type, std::vector<uint8_t>* data) {
  // The first query only asks for the type and size, the second fetches the bytes. The data is
  // then cut to the size the second query reports.
  uint32_t size = 0;
  int32_t r = lx::RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size);
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name.c_str());
  if (size == 0) return false;
  data->assign(size, 0);
  r = lx::RegQueryValueExW(key, name.c_str(), nullptr, type, data->data(), &size);
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name.c_str());
  data->resize(size);
  return size != 0;
}

}  // namespace

lx::HKEY RegRoot::GetHKey() const {
  switch (kind_) {
    case RegRootUser:
    case RegRootUserLegacy: return lx::HKEY_CURRENT_USER;
    case RegRootMachine:
    case RegRootMachineLegacy: return lx::HKEY_LOCAL_MACHINE;
    default: return nullptr;
  }
}

// Machine roots are opened for reading only, user roots for writing too.
lx::REGSAM RegRoot::Access() const {
  switch (kind_) {
    case RegRootUser:
    case RegRootUserLegacy: return kRegReadWrite;
    case RegRootMachine:
    case RegRootMachineLegacy: return kRegReadOnly;
    default: return 0;
  }
}

RegSection::RegSection(RegRoot root, const std::u16string& path) : path_(path), root_(root), access_(root.Access()) {
  // Drops one final backslash, since child() and AppendSubKey put their own in front of a name.
  if (!path_.empty() && path_.back() == u'\\') path_.pop_back();
}

RegSection::RegSection() : RegSection(RegRoot(RegRoot::RegRootUserLegacy), u"") {}

// Copies the place but neither the handle nor the cached answer. Sharing key_ would have both
// objects close the same handle.
RegSection::RegSection(const RegSection& other) : RegSection(other.root_, other.path_) {}

RegSection::~RegSection() {
  // An exception leaving a destructor would end the program, so a failed close is reported here.
  try {
    Close();
  } catch (const WinException& e) {
    e.Report();
  }
}

void RegSection::ResetAccessDeniedReport() { gAccessDeniedShown.store(false); }

int32_t RegSection::Exists() {
  if (exists_ != -1) return exists_;
  try {
    exists_ = root_.HasLegacyHandling() ? ResolveLegacy() : Probe();
  } catch (const WinException& e) {
    e.Report();
    // A failed look counts as not there, and that answer stays cached until something resets
    // exists_ to -1.
    exists_ = 0;
  }
  return exists_;
}

// Looks with a handle of its own and leaves key_ alone, except when access is denied. Answers 1 or
// 0 and throws for errors other than a missing key or a denied one.
int32_t RegSection::Probe() {
  lx::HKEY key = nullptr;
  int32_t r = lx::RegOpenKeyExW(root_.GetHKey(), path_.c_str(), 0, access_, &key);
  if (r == lx::kRegOk) {
    lx::RegCloseKey(key);
    return 1;
  }
  if (r == lx::kRegFileNotFound) return 0;
  if (r == lx::kRegAccessDenied) {
    // exchange sets the flag and tells its old value in one step, so of several threads only one
    // shows the box.
    if (!gAccessDeniedShown.exchange(true)) {
      WinException e(static_cast<uint32_t>(r), __LINE__, __FILE__, path_.c_str());
      e.ReportAccessDenied(path_);
    }
    if (key_) lx::RegCloseKey(key_);
    key_ = nullptr;
    // The denied section counts as absent and later opens ask for no rights, until Assign takes
    // the root's access again.
    access_ = 0;
    return 0;
  }
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, path_.c_str());
  return 0;
}

// Keeps a handle that is already open, and creates a missing key unless the section is read-only.
// key_ can still be null afterwards: for a missing read-only key, or when Create failed and
// reported it.
void RegSection::Open() {
  if (key_) return;
  if (Probe()) {
    int32_t r = lx::RegOpenKeyExW(root_.GetHKey(), path_.c_str(), 0, access_, &key_);
    if (r != lx::kRegOk) {
      key_ = nullptr;
      ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, path_.c_str());
    }
  } else if (!IsReadOnly()) {
    Create();
  }
}

void RegSection::Create() {
  try {
    Close();
    uint32_t disposition = 0;
    int32_t r = lx::RegCreateKeyExW(root_.GetHKey(), path_.c_str(), 0, nullptr, lx::REG_OPTION_NON_VOLATILE,
                                    lx::KEY_ALL_ACCESS, nullptr, &key_, &disposition);
    if (r != lx::kRegOk) key_ = nullptr;
    ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, path_.c_str());
    exists_ = 1;
  } catch (const WinException& e) {
    e.Report();
    exists_ = 0;
  }
}

void RegSection::Close() {
  if (!key_) return;
  lx::HKEY key = key_;
  // Cleared before the result is checked, so that a throw leaves no stale handle to be closed a
  // second time.
  key_ = nullptr;
  ThrowWinError(static_cast<uint32_t>(lx::RegCloseKey(key)), __LINE__, __FILE__, path_.c_str());
}

// Answers 1 with a name, or 0 at the end and after a reported error, so a counting loop stops in
// either case. The buffer must hold kRegNameUnits units.
int32_t RegSection::EnumName(uint32_t index, char16_t* name, bool values) {
  try {
    if (!Exists()) return 0;
    Open();
    uint32_t size = kRegNameUnits;
    int32_t r = values ? lx::RegEnumValueW(key_, index, name, &size, nullptr, nullptr, nullptr, nullptr)
                       : lx::RegEnumKeyExW(key_, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    // Closes before looking at the result, so the throw below leaves no handle open.
    Close();
    if (r == lx::kRegNoMoreItems) return 0;
    ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, path_.c_str());
    return 1;
  } catch (const WinException& e) {
    e.Report();
    return 0;
  }
}

int32_t RegSection::EnumValue(uint32_t index, char16_t* name) { return EnumName(index, name, true); }
int32_t RegSection::EnumSubKey(uint32_t index, char16_t* name) { return EnumName(index, name, false); }

bool RegSection::DeleteTree() {
  try {
    if (!Exists()) return false;
    // The children are plain keys of the same root key.
    RegRoot plain(root_.GetHKey() == lx::HKEY_LOCAL_MACHINE ? RegRoot::RegRootMachine : RegRoot::RegRootUser);
    char16_t name[kRegNameUnits];
    bool emptied = true;
    // Index 0 each time: deleting a subkey moves the next one into its place.
    while (EnumSubKey(0, name)) {
      RegSection sub(plain, child(path_, name));
      if (!sub.DeleteTree()) {
        emptied = false;  // it would come back as subkey 0 for ever
        break;
      }
    }
    // The handle goes before the key it belongs to is deleted, and the next Exists has to look
    // afresh.
    Close();
    exists_ = -1;
    if (!emptied) return false;
    int32_t r = lx::RegDeleteKeyW(root_.GetHKey(), path_.c_str());
    ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, path_.c_str());
    return true;
  } catch (const WinException& e) {
    e.Report();
    exists_ = -1;
    return false;
  }
}

void RegSection::Flush() {
  try {
    // This creates a missing key when the section may write.
    Open();
    ThrowWinError(static_cast<uint32_t>(lx::RegFlushKey(key_)), __LINE__, __FILE__, path_.c_str());
    Close();
  } catch (const WinException& e) {
    e.Report();
  }
}

bool RegSection::IsCurrentRoot() const { return under(path_, kCurrentVendorRoot); }
bool RegSection::IsLegacyRoot() const { return under(path_, kLegacyVendorRoot); }

void RegSection::SwitchRoot(const char16_t* from, const char16_t* to) {
  std::u16string path = switched(path_, to, from);
  if (path != path_ && key_) {
    // A handle of the old path must not serve the new one.
    lx::RegCloseKey(key_);
    key_ = nullptr;
  }
  path_ = std::move(path);
  // Reset even when the path stays the same, so a caller that knows the answer must set exists_
  // after the switch and not before.
  exists_ = -1;
}

void RegSection::SwitchToCurrentRoot() { SwitchRoot(kLegacyVendorRoot, kCurrentVendorRoot); }
void RegSection::SwitchToLegacyRoot() { SwitchRoot(kCurrentVendorRoot, kLegacyVendorRoot); }

// The current root wins when it has the key, even if a legacy one remains. A legacy key of the
// machine root is used where it is, and path_ then stays on the legacy root. A user's legacy key
// is copied, deleted and answered from the current root, so in the other cases path_ ends there.
int32_t RegSection::ResolveLegacy() {
  SwitchToCurrentRoot();
  if (Probe()) return exists_ = 1;
  SwitchToLegacyRoot();
  if (!Probe()) {
    SwitchToCurrentRoot();
    return exists_ = 0;
  }
  if (root_.GetKind() == RegRoot::RegRootMachineLegacy) return exists_ = 1;  // read in place
  MigrateLegacyTree();
  // The migration ends on the current root. Without switching back, the delete would remove the
  // tree just copied.
  SwitchToLegacyRoot();
  exists_ = 1;  // known to be there: the delete needs no second look
  DeleteTree();
  SwitchToCurrentRoot();
  return exists_ = 1;
}

void RegSection::MigrateLegacyTree() {
  SwitchToLegacyRoot();
  // Known present from here on, so that the walks below do not resolve the
  // legacy tree again.
  exists_ = Probe();
  if (!exists_) {
    SwitchToCurrentRoot();
    return;
  }
  Open();
  char16_t name[kRegNameUnits];
  uint32_t count = 0;
  while (EnumSubKey(count, name)) ++count;
  // The count is taken first and the walk goes down: a count of 3 visits 2, 1 and 0. Testing
  // before the decrement ends the loop at 0 without the unsigned index wrapping around.
  for (uint32_t i = count; i-- > 0;) {
    if (!EnumSubKey(i, name)) continue;
    RegSection sub(RegRoot(RegRoot::RegRootUserLegacy), child(path_, name));
    // Called directly and not through Exists, which would start resolving the subkey on its own.
    // Each level copies its subkeys before its values.
    sub.MigrateLegacyTree();
  }
  count = 0;
  while (EnumValue(count, name)) ++count;
  for (uint32_t i = count; i-- > 0;)
    if (EnumValue(i, name)) MigrateLegacyValue(name);
  exists_ = 1;
  Close();
  SwitchToCurrentRoot();
}

void RegSection::MigrateLegacyValue(const std::u16string& name) {
  // Both spellings are worked out from path_, whichever root it is under at the moment.
  std::u16string legacy = switched(path_, kLegacyVendorRoot, kCurrentVendorRoot);
  std::u16string current = switched(path_, kCurrentVendorRoot, kLegacyVendorRoot);
  if (legacy != path_) {
    path_ = legacy;
    exists_ = -1;
  }
  lx::HKEY from = nullptr;
  int32_t r = lx::RegOpenKeyExW(root_.GetHKey(), legacy.c_str(), 0, lx::KEY_READ, &from);
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, legacy.c_str());
  uint32_t type = 0;
  std::vector<uint8_t> data;
  bool some;
  try {
    some = readValue(from, name, &type, &data);
  } catch (const WinException&) {
    // This handle is local and no destructor closes it, so it is closed here before the error goes
    // on.
    lx::RegCloseKey(from);
    throw;
  }
  lx::RegCloseKey(from);
  // An empty value is not carried over, and the current key is not created for it.
  if (!some) return;
  lx::HKEY to = nullptr;
  r = lx::RegCreateKeyExW(root_.GetHKey(), current.c_str(), 0, nullptr, lx::REG_OPTION_NON_VOLATILE, lx::KEY_ALL_ACCESS,
                          nullptr, &to, nullptr);
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, current.c_str());
  r = lx::RegSetValueExW(to, name.c_str(), 0, type, data.data(), static_cast<uint32_t>(data.size()));
  // Closes first and checks the write afterwards, so a failed write does not leak the handle.
  lx::RegCloseKey(to);
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name.c_str());
}

void RegSection::CopyTreeFrom(RegSection& source) {
  // Settles the vendor roots of both sides before any child path is built from path_. The copy
  // merges: keys and values found only on this side stay.
  Exists();
  source.Exists();
  Open();
  source.Open();
  char16_t name[kRegNameUnits];
  uint32_t count = 0;
  while (source.EnumSubKey(count, name)) ++count;
  for (uint32_t i = count; i-- > 0;) {
    if (!source.EnumSubKey(i, name)) continue;
    RegSection mine(root_, child(path_, name));
    RegSection theirs(source.root_, child(source.path_, name));
    mine.CopyTreeFrom(theirs);
  }
  count = 0;
  while (source.EnumValue(count, name)) ++count;
  for (uint32_t i = count; i-- > 0;)
    if (source.EnumValue(i, name)) CopyValueFrom(source, name);
  exists_ = 1;
  Close();
  source.Close();
}

void RegSection::CopyValueFrom(RegSection& source, const std::u16string& name) {
  // The enumeration that supplied the name closed the source's handle, so it has to be opened
  // again for the read.
  source.Open();
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!readValue(source.key_, name, &type, &data)) return;
  Open();
  int32_t r = lx::RegSetValueExW(key_, name.c_str(), 0, type, data.data(), static_cast<uint32_t>(data.size()));
  ThrowWinError(static_cast<uint32_t>(r), __LINE__, __FILE__, name.c_str());
}

void RegSection::Assign(const RegSection& other) {
  try {
    Close();
  } catch (const WinException& e) {
    e.Report();
  }
  // Goes on even after a failed close, because Close has cleared key_ by then and the old handle
  // cannot serve the new path.
  root_ = other.root_;
  path_ = other.path_;
  access_ = root_.Access();
  exists_ = -1;
}

void RegSection::AppendSubKey(const std::u16string& name) {
  try {
    Close();
  } catch (const WinException& e) {
    e.Report();
  }
  // Moves the section one level down: "a\b" with "c" becomes "a\b\c". The handle of the parent was
  // closed above.
  path_ += u'\\';
  path_ += name;
  exists_ = -1;
}

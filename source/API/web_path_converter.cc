/*
 * Translates paths between the two sides of a list of root pairs. Registry values become pairs
 * with trimmed roots in readMappings; convert then finds the longest root on the source side that
 * holds the path, and join puts what is left below the paired root. An empty string is the answer
 * when no root holds the path or the rest climbs out of it.
 */
#include "API/web_path_converter.h"

#include <cstdlib>
#include <cstring>

#include "platform/win_registry.h"

namespace {

constexpr const char* kVirtualRoots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";
constexpr uint32_t kTextLimit = 512;

// Without a comma, find gives npos and the whole text comes back; "/srv/root,,1" gives
// "/srv/root".
std::string firstPart(const std::string& text) { return text.substr(0, text.find(',')); }

// A root without its trailing separators ("/" stays).
std::string trimRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The rest of path below root ("" when equal); false when root does not
// hold path as whole components.
bool below(const std::string& root, const std::string& path, std::string* rest) {
  if (root.empty()) return false;
  if (root == "/") {
    if (path.empty() || path[0] != '/') return false;
    *rest = path.substr(1);
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  // The character after the prefix must be a separator, or root "/srv/docs" would claim
  // "/srv/docsX/a.htm". This counts on roots that have lost their own trailing "/".
  if (path.size() > root.size() && path[root.size()] != '/') return false;
  *rest = path.size() > root.size() ? path.substr(root.size() + 1) : "";
  return true;
}

// root + rest with "." and ".." resolved inside rest; false when ".." would
// climb above root.
bool join(const std::string& root, const std::string& rest, std::string* out) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(at, end - at);
    if (part == "..") {
      // A ".." with no part left to take back fails at once, so "../root/x.htm" is refused even
      // though its later parts descend again.
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  *out = trimRoot(root);
  for (const std::string& part : parts) {
    // Root "/" already ends in the separator; adding another would give "//x.htm".
    if (out->empty() || out->back() != '/') out->push_back('/');
    out->append(part);
  }
  return true;
}

}  // namespace

std::vector<WebPathConverter::Mapping> WebPathConverter::readMappings(bool documentMap) {
  std::vector<Mapping> mappings;
  std::string keyPath = kVirtualRoots;
  if (documentMap) {
    const char* name = std::getenv("LEXCORE_DOCUMENT_MAP_KEY");
    if (!name || !*name) return mappings;
    keyPath = std::string("SOFTWARE\\") + name;
  }
  lx::OpenKey key;
  if (lx::RegOpenKeyExA(lx::HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, lx::KEY_READ, &key.h) != lx::kRegOk) {
    key.h = nullptr;
    return mappings;
  }
  for (uint32_t index = 0;; ++index) {
    char name[kTextLimit + 1];
    uint8_t data[kTextLimit + 1];
    uint32_t nameSize = kTextLimit;
    uint32_t dataSize = kTextLimit;
    uint32_t type = 0;
    const int32_t code = lx::RegEnumValueA(key.h, index, name, &nameSize, nullptr, &type, data, &dataSize);
    if (code == lx::kRegNoMoreItems) break;
    if (code != lx::kRegOk || type != lx::REG_SZ) continue;
    std::string web(name, nameSize);
    // Registry text may be stored without its NUL, so dataSize bounds the scan when strnlen meets
    // none.
    std::string physical(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), dataSize));
    // Document map entries keep their commas: a folder such as "/srv/www,x" stays whole.
    if (!documentMap) {
      web = firstPart(web);
      physical = firstPart(physical);
    }
    if (!web.empty() && !physical.empty()) mappings.push_back({trimRoot(physical), trimRoot(web)});
  }
  return mappings;
}

std::string WebPathConverter::convert(const std::string& path, bool toWeb) const {
  const Mapping* best = nullptr;
  std::string bestRest;
  for (const Mapping& m : mappings_) {
    const std::string& from = toWeb ? m.physical : m.web;
    std::string rest;
    // "/srv/root/deep/y.htm" lies below "/srv/root" (9 characters) and "/srv/root/deep" (14), and
    // the longer wins. Between equal lengths the earlier mapping stays.
    if (below(from, path, &rest) && (!best || from.size() > (toWeb ? best->physical : best->web).size())) {
      best = &m;
      bestRest = rest;
    }
  }
  std::string out;
  if (!best || !join(toWeb ? best->web : best->physical, bestRest, &out)) return "";
  return out;
}

// Maps a document's path to the web server's virtual path and back, by the
// server's virtual roots in the registry stand-in. Both sides are "/" paths,
// compared byte for byte and by whole components.
#pragma once

#include <string>
#include <vector>

class WebPathConverter {
 public:
  struct Mapping {
    std::string physical;  // folder on disk
    std::string web;       // virtual path
  };

  // The web service's virtual roots (HKEY_LOCAL_MACHINE "SYSTEM\...\Virtual
  // Roots"), or with documentMap the document map under SOFTWARE named by
  // LEXCORE_DOCUMENT_MAP_KEY (none while it is unset). A missing key gives
  // no mapping.
  static std::vector<Mapping> readMappings(bool documentMap);

  explicit WebPathConverter(std::vector<Mapping> mappings) : mappings_(std::move(mappings)) {}

  // The path under the longest root that holds it, moved to the paired root;
  // empty when no root holds it or ".." would leave the chosen root.
  std::string toWeb(const std::string& path) const { return convert(path, true); }
  std::string toPhysical(const std::string& path) const { return convert(path, false); }

 private:
  std::string convert(const std::string& path, bool toWeb) const;
  std::vector<Mapping> mappings_;
};

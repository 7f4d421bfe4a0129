// Profile files: the one INI reader and writer of the engine and its
// companions. WIN.INI is a profile file kept in the registry folder.
//
//   ; comment                 lines starting with ';' (or '#') are kept as they are
//   [Section]                 section names match without regard to ASCII case
//   key=value                 keys too; blanks around key and value are dropped
//
// Reading accepts LF or CR LF, and UTF-16LE files that begin with a byte-order
// mark, which are read as the same text in UTF-8 and written back in UTF-16LE.
// Of two equal keys in a section the first is the one read. Writing keeps
// every line it does not change and ends lines in CR LF. A write goes to a temporary file in the same folder that
// then replaces the old file by rename, so a reader sees the old or the new
// file, never half of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lx {

// The folder of the registry stand-in and WIN.INI: $LEXCORE_REGISTRY, else
// $XDG_CONFIG_HOME/lexcore/registry, else ~/.config/lexcore/registry. The
// folder need not exist.
std::string registryFolder();

// Path of WIN.INI in the registry folder.
std::string winIniPath();

// An INI file held in memory.
class IniFile {
 public:
  IniFile() = default;

  // Reads the file; a missing file gives an empty profile and true. False
  // (with errno) only when the file exists but cannot be read.
  bool load(const std::string& path);

  // Writes the whole profile atomically, creating missing folders. False
  // (with errno) on failure; the old file is then untouched.
  bool save(const std::string& path) const;

  // The value of key in section; false when either is missing.
  bool get(const std::string& section, const std::string& key, std::string* value) const;

  // The integer that the value's leading digits spell (after an optional
  // sign; 0 when there are none); fallback only when the key is missing.
  int getInt(const std::string& section, const std::string& key, int fallback) const;

  // Sets key in section, adding the section at the end and the key at the
  // end of its section when missing.
  void set(const std::string& section, const std::string& key, const std::string& value);

  // Removes a key; removes a whole section when key is null.
  void remove(const std::string& section, const char* key);

  // Section names in file order; key names of one section in file order.
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(const std::string& section) const;

 private:
  struct Line {
    std::string text;     // the line as read, without its line end
    std::string section;  // for a header: the section name; else empty
    std::string key;      // for a key line: the key; else empty
    std::string value;    // for a key line: the value
  };
  int findSection(const std::string& section) const;  // index of the header or -1
  int sectionEnd(int header) const;                   // index past the section's last line
  int findKey(int header, const std::string& key) const;

  std::vector<Line> lines_;  // the file, line by line
  bool utf16_ = false;       // the file was UTF-16LE and is written back so
};

// GetProfileString-style helpers on one file (each call reads the file).
std::string profileString(const std::string& path, const char* section, const char* key, const char* fallback);
// The same into a buffer of size bytes: the text is cut to size - 1 bytes
// and ended with a null byte; answers the bytes written before the null (0
// for no buffer or size 0).
int32_t profileStringToBuffer(const std::string& path, const char* section, const char* key, const char* fallback,
                              char* buffer, uint32_t size);
// The integer that the value's leading digits spell (after an optional
// sign; 0 when there are none); fallback only when the key is missing.
int profileInt(const std::string& path, const char* section, const char* key, int fallback);

// Writes one key (value null removes the key; key null removes the section).
// False on failure.
bool writeProfileString(const std::string& path, const char* section, const char* key, const char* value);

}  // namespace lx

// Settings files: a title line, then lines of a key, " = " and a value;
// numbered sections begin with a line "[n]" and run to the next line that
// begins with "[":
//
//   Lexhound Options
//   TabSize = 4
//   Count = 2
//   [0]
//   Type = Adobe PDF
//   Pattern = *.pdf
//
// Lines end in CR LF when written; LF alone is read as well. Values never
// hold a line end (white space in a value is written as blanks).
//
// GlobalSetupObject: an object kept in one such file of the engine (by file
// type), loaded from the private folder or else the home folder and saved
// into the private folder.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "OBJECTS/dstring.h"
#include "OBJECTS/xstring.h"

class IOFile;

class SettingsFile {
 public:
  static constexpr int kTitleLength = 39;
  static constexpr int kKeyLength = 39;

  explicit SettingsFile(const char* title);
  // Keys then match without regard to case (the user's option files and
  // statements); by default they match exactly.
  void ignoreKeyCase() { keysIgnoreCase_ = true; }

  // Empties the text; 0 when the file's first line begins with the title
  // (the other lines are then the text), -1 otherwise.
  int read(IOFile& file);
  // The title line and every non-empty line; the file is cut after them.
  int write(IOFile& file);
  int readPath(const char* path);   // -1 when it cannot be opened
  int writePath(const char* path);  // created or emptied; -1 when it cannot be

  // Appends a line end, the text and a line end.
  void addText(const char* text);
  // Limits key searches to section n; -1 (and no section) when absent.
  int selectSection(int32_t n);
  void selectWholeText() { sectionStart_ = sectionEnd_ = -1; }
  void addSection(int32_t n);

  // The value of the first line of the key (a whole key: "Abc" never finds
  // "AbcDef"), cut at size - 1, trailing blanks removed. -1 when the key is
  // absent; the buffer is then unchanged.
  int getString(const char* key, char* buffer, int32_t size) const;
  int getShort(const char* key, int16_t& value) const;
  int getLong(const char* key, int32_t& value) const;  // 10 characters at most
  int getChar(const char* key, char& value) const;
  int getBool(const char* key, bool& value) const;  // first character Y/y
  int getNotBool(const char* key, bool& value) const;

  // Each appends one line "key = value" to the text.
  void putString(const char* key, const char* value);
  void putShort(const char* key, int16_t value);
  void putLong(const char* key, int32_t value);
  void putChar(const char* key, char value);  // nothing for the null character
  void putBool(const char* key, bool value);  // "Yes" / "No"
  void putNotBool(const char* key, bool value);

  const char* text() const { return text_.text(); }
  const char* title() const { return title_.text(); }

 private:
  // Start of the value of the key's line, or null; end gets the line end.
  const char* findValue(const char* key, const char** end) const;

  XString title_{kTitleLength + 1};
  DString text_{16000};
  bool keysIgnoreCase_ = false;
  int32_t sectionStart_ = -1;  // offset of the line end before the section's lines
  int32_t sectionEnd_ = -1;
};

class GlobalSetupObject {
 public:
  explicit GlobalSetupObject(int32_t fileType) : fileType_(fileType) {}
  virtual ~GlobalSetupObject() = default;

  virtual int writeFile(IOFile& file);
  virtual int readFile(IOFile& file);
  // Text-stream forms; nothing uses them.
  virtual int writeStream(std::ostream& out);
  virtual int readStream(std::istream& in);

  // Writes the object into its file in the private folder; nothing when the
  // file cannot be opened.
  void save();
  // From the private folder, else (cannot be opened, or readFile failed) the
  // home folder; the answer of the last attempt, -1 when none could be opened.
  int load();

  int32_t fileType() const { return fileType_; }

 private:
  int32_t fileType_;
};

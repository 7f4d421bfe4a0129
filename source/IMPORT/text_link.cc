/*
 * Turns a link's members into the starred text form and back, and finds the file a link names. The
 * set...Target methods and parse begin with clear, so no flag or number of an earlier target
 * survives; extra members must be set after them. The flags decide which fields encode writes, and
 * parse raises the same flags, so a written link reads back alike. resolveFileName works on the
 * stored name alone and rewrites it only after finding the file below the given folder.
 */
#include "IMPORT/text_link.h"

#include <cstring>

#include "IMPORT/import_base.h"
#include "IMPORT/text_format.h"
#include "INDEX/doc_info.h"
#include "OBJECTS/container_path.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The leading decimal number of a field value (an optional sign, then
// digits), held to the 32-bit range; 0 when there are no digits.
int32_t decimalValue(const char* p) {
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Held at 2147483648 after each digit, so v cannot overflow however long the number is. The
    // extra one above INT32_MAX lets a negative value reach INT32_MIN; a positive one is lowered
    // to INT32_MAX below.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
}

void putField(XString& out, char code, const char* value) {
  out.appendChar(TextLink::kDelimiter);
  out.appendChar(code);
  out << value;
  out.appendChar(' ');
}

void putNumber(XString& out, char code, int32_t n) {
  XString digits(16);
  digits.appendLong(n);
  putField(out, code, digits.text());
}

}  // namespace

TextLink::TextLink() : linkText(1024) { clear(); }

TextLink::~TextLink() = default;

RetrDocInfo& TextLink::document() {
  if (!document_) document_ = std::make_unique<RetrDocInfo>();
  return *document_;
}

const RetrDocInfo& TextLink::document() const {
  if (document_) return *document_;
  // One empty record shared by all links without their own, so reading a const link allocates
  // nothing.
  static const RetrDocInfo none;  // made cleared
  return none;
}

ImportFileInfo& TextLink::importInfo() {
  if (!importInfo_) importInfo_ = std::make_unique<ImportFileInfo>();
  return *importInfo_;
}

void TextLink::clear() {
  number = 0;
  wNumber = 0;
  fileName.clear();
  secondName.clear();
  linkText.clear();
  flags_ = 0;
  fromText_ = false;
  // Emptied but not freed, so a reference obtained from document() stays valid.
  if (document_) document_->clear();
}

void TextLink::setWordTarget(int32_t n) {
  clear();
  number = n;
  flags_ = kWordTarget;
}

void TextLink::setAnchorTarget(const char* file, const char* anchor) {
  clear();
  flags_ = kHasLinkText;
  fileName = file ? file : "";
  linkText = anchor ? anchor : "";
}

void TextLink::setRecordTarget(const LinkRecord& record) {
  clear();
  flags_ = kComposite;
  constexpr char kSeparator = 31;
  XString value(1024);
  value << (record.name ? record.name : "");
  value.appendChar(kSeparator).appendLong(record.offset).appendChar(kSeparator).appendLong(record.length);
  value.appendChar(kSeparator) << (record.typeName ? record.typeName : "");
  fileName = value;
}

void TextLink::makeLinkLine(const LinkRecord& record, TextFormat& format) {
  setRecordTarget(record);
  XString text(2048);
  encode(text);
  format.addLinkLine(text.text());
}

void TextLink::encode(XString& out) const {
  out.clear();
  // One target at most is written: a composite value first, then a file name, and the second name
  // only when there is neither.
  if (isComposite()) {
    putField(out, 'G', fileName.text());
  } else if (fileName.isEmpty()) {
    if (!secondName.isEmpty()) putField(out, 'E', secondName.text());
  } else {
    putField(out, 'F', fileName.text());
  }
  if (hasCMark()) putField(out, 'C', "");
  // X and @ share number, so with both flags set the same value is written twice.
  if (hasXNumber()) putNumber(out, 'X', number);
  if (hasWordNumber()) putNumber(out, '@', number);
  if (wNumber != 0) putNumber(out, 'W', wNumber);
  if (hasLinkText()) putField(out, 'J', linkText.text());
}

void TextLink::parse(const char* text) {
  clear();
  fromText_ = true;
  if (!text) return;
  if (!std::strchr(text, kDelimiter)) {
    fileName = text;
    return;
  }
  // A copy of at most kParseCopySize - 1 bytes is split in place.
  char copy[kParseCopySize];
  std::strncpy(copy, text, sizeof copy - 1);
  // strncpy adds no zero when the text fills the copy.
  copy[sizeof copy - 1] = 0;
  int fields = 0;
  char* p = std::strchr(copy, kDelimiter);
  while (p && fields < kMaxFields) {
    ++p;  // behind the '*'
    while (isSpace(*p)) ++p;
    // A second '*' or the end of the text where a code belongs stops the whole parse, not just
    // this field.
    if (*p == kDelimiter || *p == 0) break;
    char code = *p++;
    if (code >= 'a' && code <= 'z') code = static_cast<char>(code - 'a' + 'A');
    char* end = std::strchr(p, kDelimiter);
    // Kept apart because end moves back over trailing blanks, while the loop must go on from the
    // '*' itself.
    char* next = end;
    if (!end) end = p + std::strlen(p);
    while (p < end && isSpace(*p)) ++p;
    while (end > p && isSpace(end[-1])) --end;
    const char saved = *end;
    *end = 0;
    // Unknown codes count towards kMaxFields too.
    ++fields;
    switch (code) {
      case '@':
        number = decimalValue(p);
        flags_ |= kWordTarget;
        break;
      case 'C': flags_ |= kCMark; break;
      case 'E': secondName = p; break;
      case 'F': fileName = p; break;
      case 'G':
        fileName = p;
        flags_ |= kComposite;
        break;
      case 'J':
        linkText = p;
        flags_ |= kHasLinkText;
        break;
      case 'W': wNumber = decimalValue(p); break;
      case 'X':
        number = decimalValue(p);
        flags_ |= kXNumber;
        break;
      default: break;  // unknown codes are skipped
    }
    *end = saved;
    p = next;
  }
}

int TextLink::resolveFileName(const char* folder) {
  if (fileName.isBlank()) return -1;
  // '/' is already the separator here, so the name is used as it stands.
  const bool item = isContainerPath(fileName.text()) != 0;
  // For a container item only the container file is looked for; whether the item exists inside it
  // is not checked.
  XString file(1024);
  if (item)
    ContainerPath(fileName).getContainerFile(file);
  else
    file = fileName;
  if (PathName(file).exists()) return 0;
  // The name as it stands has already failed, and an absolute name is not tried below folder.
  if (!folder || !*folder || file.isEmpty() || file.text()[0] == '/') return -1;
  PathName tried(folder);
  tried.appendComponent(file.text());
  if (!tried.exists()) return -1;
  // Only the container part changes: with folder /d, "box.zip>2|a.txt" becomes
  // "/d/box.zip>2|a.txt".
  if (item) {
    ContainerPath moved(fileName);
    moved.replaceContainerFile(tried.text());
    fileName = moved;
  } else {
    fileName = tried;
  }
  return 0;
}

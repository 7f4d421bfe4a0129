/*
 * Splits the bytes of an HTML page into tokens: pieces of text converted to engine text, tags with
 * their ids, and the end of the document. The encoding is settled from a byte order mark or a
 * declaration when the tokenizer is made, or else at the first byte of 128 or above. Each call of
 * nextToken() drops the text of the call before, so a caller empties it with takeText() first. A
 * tag keeps its raw bytes and parses its attributes only when one is asked for. One byte can be
 * put back, and both the reading and the reported position take it into account.
 */
#include "IMPORT/html_tokenizer.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "IMPORT/html_entity_table.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/lxh_input_source_reader.h"
#include "OBJECTS/name_value_table.h"
#include "OBJECTS/text_utils.h"

namespace {

// Names are in upper case because readTag() raises a tag's name before looking it up. "!--" is
// listed like a tag, which is how a comment is recognised. H1 to H6 have consecutive ids, 15 to
// 20.
const NameValuePair kTagPairs[] = {
    {"None", kHtmlNone},
    {"A", kHtmlA},
    {"B", kHtmlB},
    {"BASE", kHtmlBase},
    {"BODY", kHtmlBody},
    {"BR", kHtmlBr},
    {"CENTER", kHtmlCenter},
    {"!--", kHtmlComment},
    {"DD", kHtmlDd},
    {"DIR", kHtmlDir},
    {"DL", kHtmlDl},
    {"DT", kHtmlDt},
    {"EM", kHtmlEm},
    {"FONT", kHtmlFont},
    {"HEAD", kHtmlHead},
    {"H1", 15},
    {"H2", 16},
    {"H3", 17},
    {"H4", 18},
    {"H5", 19},
    {"H6", 20},
    {"HTML", kHtmlHtml},
    {"HR", kHtmlHr},
    {"I", kHtmlI},
    {"IMG", kHtmlImg},
    {"LI", kHtmlLi},
    {"MENU", kHtmlMenu},
    {"META", kHtmlMeta},
    {"OL", kHtmlOl},
    {"P", kHtmlP},
    {"PRE", kHtmlPre},
    {"STRONG", kHtmlStrong},
    {"SCRIPT", kHtmlScript},
    {"TITLE", kHtmlTitle},
    {"TD", kHtmlTd},
    {"TH", kHtmlTh},
    {"TR", kHtmlTr},
    {"U", kHtmlU},
    {"UL", kHtmlUl},
    {"XML", kHtmlXml},
    {"BLOCKQUOTE", kHtmlBlockquote},
    {"", 0},
};

const NameValueTable& tagTable() {
  // Built at the first lookup and kept from then on; initialising a local static is thread-safe in
  // C++.
  static const NameValueTable table(kTagPairs);
  return table;
}

// Takes an int32_t so that the -1 of getByte() can be tested directly; it counts as neither white
// space nor an entity character, so loops over these tests stop at the end of input.
bool isWhite(int32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool isEntityChar(int32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

std::string upper(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}

std::string lowerText(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool hasHighByte(const char* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  return false;
}

// Bytes an attribute token takes as they are: outside quotes, and inside
// the quote it is in.
bool isPlainTokenByte(char c) {
  // The backslash is left out because outside quotes it is turned into a slash; inside quotes it
  // is kept as it is.
  return c != '"' && c != '\'' && !isWhite(static_cast<unsigned char>(c)) && c != '=' && c != '\\' && c != '&';
}
bool isPlainQuotedByte(char c, char quote) { return c != quote && c != '\r' && c != '\n' && c != '&'; }

// Lists no capitals, since the text it is applied to has already been lowered.
bool isCharsetChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

// The value after key (key = value, quoted or not) in head[at, end).
std::string valueAfter(const std::string& head, size_t at, size_t end) {
  while (at < end && isWhite(static_cast<unsigned char>(head[at]))) ++at;
  // A key without '=' has no value, so the mere word "charset" in some text is not taken as a
  // declaration.
  if (at >= end || head[at] != '=') return "";
  ++at;
  while (at < end && (isWhite(static_cast<unsigned char>(head[at])) || head[at] == '"' || head[at] == '\'')) ++at;
  size_t stop = at;
  while (stop < end && isCharsetChar(head[stop])) ++stop;
  // For charset = "utf-8" the blanks, the '=' and the quote are passed over and the value stops at
  // the closing quote, giving utf-8. The result may be empty.
  return head.substr(at, stop - at);
}

// The charset a page's head declares, lower case: an XML declaration's
// encoding, else the first META tag's charset (its own attribute or in a
// Content-Type); empty when none. xmlDeclared: the head opens with an XML
// declaration.
std::string declaredCharset(const std::string& page, bool& xmlDeclared) {
  const std::string head = lowerText(page);
  size_t start = 0;
  while (start < head.size() && isWhite(static_cast<unsigned char>(head[start]))) ++start;
  xmlDeclared = head.compare(start, 5, "<?xml") == 0;
  if (xmlDeclared) {
    // A find that fails gives npos, the largest value, so min() turns a missing end into the end
    // of the head, and a missing key fails the test below.
    const size_t end = std::min(head.find("?>", start), head.size());
    const size_t key = head.find("encoding", start);
    // An encoding named here settles the matter even if its value is empty. A declaration without
    // one falls through to the META tags. The 8 is the length of "encoding", as 7 below is that of
    // "charset".
    if (key < end) return valueAfter(head, key + 8, end);
  }
  for (size_t at = 0; (at = head.find("<meta", at)) != std::string::npos; at += 5) {
    const size_t end = std::min(head.find('>', at), head.size());
    // Tries each "charset" within the tag, as the first may be no key. In <meta name="charset"
    // charset="utf-8"> the first is followed by a quote and gives nothing, the second gives utf-8.
    for (size_t key = head.find("charset", at); key < end; key = head.find("charset", key + 7)) {
      std::string value = valueAfter(head, key + 7, end);
      if (!value.empty()) return value;
    }
  }
  return "";
}

// Up to n bytes of the source from position on.
std::string readPiece(const lxhInputSource* source, int64_t position, int32_t n) {
  // Reads through a reader of its own, apart from input_. No source, a failed seek and a read
  // error all give an empty piece.
  std::string piece(static_cast<size_t>(n), '\0');
  int32_t got = 0;
  if (source) {
    lxhInputSourceReader reader(*source);
    if (reader.seek(position) == 0) got = reader.read(piece.data(), n);
  }
  piece.resize(static_cast<size_t>(got > 0 ? got : 0));
  return piece;
}

}  // namespace

int32_t htmlTagId(const char* name) { return tagTable().lookup(name); }

// ---- HtmlTag

void HtmlTag::reset() {
  // parsed_ is cleared together with the lists, so the next question about an attribute parses the
  // new raw text.
  name.clear();
  id = kHtmlNotRead;
  isEnd = false;
  raw.clear();
  utf8 = false;
  names_.clear();
  values_.clear();
  parsed_ = false;
}

// Names are stored in upper case, so wanted must be too. When a name occurs twice the first one
// wins. The pointer leads into the tag's own list and is good only until the tag is reset, which
// reading the next tag does.
const char* HtmlTag::findAttribute(const char* wanted) {
  if (!parsed_) parseAttributes();
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == wanted) return values_[i].c_str();
  return nullptr;
}

int HtmlTag::getAttribute(const char* wanted, DString& out) {
  // On -1 the caller's string is left as it was.
  const char* value = findAttribute(wanted);
  if (!value) return -1;
  out.assign(value);
  return 0;
}

int HtmlTag::attributeCount() {
  if (!parsed_) parseAttributes();
  return static_cast<int>(names_.size());
}

void HtmlTag::attributeAt(int i, std::string& outName, std::string& outValue) {
  // An index out of range leaves both strings unchanged. The call of attributeCount() also makes
  // sure the attributes have been parsed.
  if (i < 0 || i >= attributeCount()) return;
  outName = names_[static_cast<size_t>(i)];
  outValue = values_[static_cast<size_t>(i)];
}

void HtmlTag::writeTag(DString& out) const {
  out.appendChar('<');
  // Uses the raw bytes, so the slash of an end tag, the spelling and the quotes come out as in the
  // page.
  out.appendBytes(raw.text(), raw.length());
  out.appendChar('>');
}

void HtmlTag::addAttribute(const std::string& attributeName, const std::string& value) {
  names_.push_back(upper(attributeName));
  values_.push_back(value);
}

// Tokens are separated by white space and '='; a token after '=' is the
// value of the token before it. A quoted value ends at its closing quote,
// so the next name may follow at once. Entities are decoded, quoted or
// not. The tag's own name, and names without a value, are passed over.
void HtmlTag::parseAttributes() {
  // Set before the work, so a comment or a tag without attributes is not parsed again at each
  // question.
  parsed_ = true;
  if (id == kHtmlComment) return;
  const char* bytes = raw.text();
  parseAttributes(bytes, bytes + raw.length());
  // ASCII reads the same as engine text.
  if (!utf8 || !hasHighByte(bytes, raw.length())) return;
  // Values as engine text, but file names as the bytes they are.
  const std::vector<std::string> byteNames = std::move(names_), byteValues = std::move(values_);
  names_.clear();
  values_.clear();
  const std::string text = lx::utf8ToEngineText(std::string_view(bytes, static_cast<size_t>(raw.length())));
  parseAttributes(text.data(), text.data() + text.size());
  // Pairs the attributes by order: the first HREF of the byte pass replaces the value of the first
  // HREF of the text pass, the second that of the second. The index from moves past each match, so
  // duplicates are not overwritten twice.
  for (const char* fileName : {"HREF", "SRC"}) {
    size_t from = 0;
    for (size_t i = 0; i < byteNames.size(); ++i) {
      if (byteNames[i] != fileName) continue;
      while (from < names_.size() && names_[from] != fileName) ++from;
      if (from == names_.size()) break;
      values_[from++] = byteValues[i];
    }
  }
}

// Trace of A HREF="x.htm"NAME=top: A waits in pending and is replaced by HREF; the '=' makes the
// next token a value; the closing quote stores x.htm; NAME starts at once, and top is stored when
// the input ends.
void HtmlTag::parseAttributes(const char* p, const char* end) {
  std::string token, pending;
  bool valueFollows = false;
  char quote = 0;
  auto endToken = [&]() {
    // An empty token changes nothing, so blanks around the '=' do no harm: in HREF = x the name
    // still waits in pending when x ends.
    if (token.empty()) return;
    if (valueFollows) {
      addAttribute(pending, token);
      valueFollows = false;
    } else {
      pending = token;
    }
    token.clear();
  };
  // An entity only where a name or number runs up to a ';'; p then stands
  // on the ';'.
  auto entity = [&]() {
    const char* q = p + 1;
    while (q < end && q - p <= HtmlTokenizer::kMaxEntity && isEntityChar(static_cast<unsigned char>(*q))) ++q;
    // Without the ';' only the '&' is taken and the rest is read as ordinary text, so
    // "?a=1&copy=2" in a link keeps its letters. This is stricter than readEntity(), which works
    // on running text.
    if (q >= end || *q != ';' || q == p + 1) {
      token += '&';
      return;
    }
    XString decoded(64);
    const std::string entityName(p + 1, q);
    if (HtmlEntityTable::instance().decodeName(entityName.c_str(), decoded))
      token.append(decoded.text(), static_cast<size_t>(decoded.length()));
    else
      token.append(p, static_cast<size_t>(q + 1 - p));
    // The caller's loop then steps over the ';'.
    p = q;
  };
  for (; p < end; ++p) {
    const char c = *p;
    // A run of bytes taken as they are goes in at once.
    if (quote ? isPlainQuotedByte(c, quote) : isPlainTokenByte(c)) {
      const char* q = p + 1;
      if (quote)
        while (q < end && isPlainQuotedByte(*q, quote)) ++q;
      else
        while (q < end && isPlainTokenByte(*q)) ++q;
      token.append(p, static_cast<size_t>(q - p));
      // One back, because the loop adds one.
      p = q - 1;
      continue;
    }
    if (quote) {
      if (c == quote) {
        quote = 0;
        // Stored here and not through endToken(), which would drop an empty value; ALT="" is thus
        // present with an empty string.
        if (valueFollows) {
          addAttribute(pending, token);
          valueFollows = false;
          token.clear();
        }
      } else if (c == '\r' || c == '\n') {
        // A CR LF within a quoted value gives one blank: the CR adds it and the LF finds it
        // already there. A break at the very start of the value adds none.
        if (!token.empty() && !isWhite(static_cast<unsigned char>(token.back()))) token += ' ';
      } else if (c == '&') {
        entity();
      } else {
        token += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (isWhite(static_cast<unsigned char>(c))) {
      endToken();
    } else if (c == '=') {
      endToken();
      // An '=' with no name in front is ignored.
      if (!pending.empty()) valueFollows = true;
    } else if (c == '\\') {
      token += '/';
    } else if (c == '&') {
      entity();
    } else {
      token += c;
    }
  }
  if (quote && valueFollows)
    addAttribute(pending, token);  // a quote left open ends with the tag
  else
    endToken();
}

// ---- HtmlTokenizer

HtmlTokenizer::HtmlTokenizer(const lxhInputSource* source, bool xml)
    : hasSource_(source != nullptr), input_(source, kInputBuffer), xml_(xml) {
  // judgeMode() may read from the source long after construction, when the caller's record may be
  // gone, so a copy is kept.
  if (source) source_.copy(*source);
  // Must come before the two lines below: it sets byteOrderMark_, which decides where reading
  // starts, and mode_, which the decoder is made with.
  decideMode();
  if (byteOrderMark_) input_.seek(3);
  decoder_ = AnsiTextDecoder(mode_);
}

void HtmlTokenizer::decideMode() {
  const std::string head = readPiece(hasSource_ ? &source_ : nullptr, 0, kHeadBytes);
  byteOrderMark_ = head.compare(0, 3, "\xEF\xBB\xBF") == 0;
  bool xmlDeclared = false;
  // A byte order mark outranks a declaration, so none is looked for then. Any declared charset
  // other than UTF-8, iso-8859-1 for instance, is read as windows-1252. XML without a declared
  // charset is UTF-8.
  const std::string charset = byteOrderMark_ ? "" : declaredCharset(head, xmlDeclared);
  if (byteOrderMark_ || charset == "utf-8" || charset == "utf8")
    mode_ = AnsiTextDecoder::kUtf8;
  else if (!charset.empty())
    mode_ = AnsiTextDecoder::kWindows1252;
  else if (xml_ || xmlDeclared)
    mode_ = AnsiTextDecoder::kUtf8;
  // else judged at the first byte of 128 or above
}

// As a plain-text document is judged: the piece from that byte on.
void HtmlTokenizer::judgeMode(int64_t from) {
  const std::string piece = readPiece(hasSource_ ? &source_ : nullptr, from, kInputBuffer);
  std::string out(piece.size() + 4, '\0');
  AnsiTextDecoder probe;
  probe.decode(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(piece.size()),
               reinterpret_cast<uint8_t*>(out.data()));
  // Anything the probe does not find to be UTF-8, undecided included, becomes windows-1252. The
  // mode is therefore settled after one call, and getByte() does not judge again.
  mode_ = probe.mode() == AnsiTextDecoder::kUtf8 ? AnsiTextDecoder::kUtf8 : AnsiTextDecoder::kWindows1252;
  decoder_.setMode(mode_);
}

// Gives the byte put back first, if there is one, and -1 at the end of input.
int32_t HtmlTokenizer::getByte() {
  if (pushed_ >= 0) {
    const int32_t c = pushed_;
    pushed_ = -1;
    return c;
  }
  if (input_.atEnd()) return -1;
  const int32_t c = input_.getc();
  // The input already stands after the byte, so one is taken off to let the judged piece begin
  // with it.
  if (c >= 0x80 && mode_ == AnsiTextDecoder::kUndecided) judgeMode(input_.getPosition() - 1);
  return c;
}

// For C3 A9 the first byte yields nothing and is held; the second yields the letter, and both
// bytes go into the record as its source. Must be called for each byte in turn, since decoder_ and
// characterBytes_ carry the unfinished sequence.
void HtmlTokenizer::readUtf8(uint8_t b) {
  uint8_t out[8];
  const int32_t at = text_.length();
  const int32_t n = decoder_.decode(&b, 1, out);
  const bool held = decoder_.heldBytes() > 0;
  if (n == 0 && held) {
    characterBytes_ += static_cast<char>(b);
    return;
  }
  std::string source;
  // Output and a held byte at once mean that the old sequence failed and b began a new one, so the
  // record gets the old bytes and b alone is kept.
  if (held) {
    // The sequence before broke off (one word break); b starts another.
    source.swap(characterBytes_);
    characterBytes_.assign(1, static_cast<char>(b));
  } else {
    source = characterBytes_ + static_cast<char>(b);
    characterBytes_.clear();
  }
  for (int32_t k = 0; k < n; ++k) text_.appendChar(static_cast<char>(out[k]));
  if (recordEntities_) entities_.push_back({at, std::move(source), n, true});
}

// A sequence broken off by an ASCII byte, or by the end: one word break.
void HtmlTokenizer::endCharacter() {
  // Recorded before the break is appended, so the length of the text is the break's own position.
  if (recordEntities_) entities_.push_back({text_.length(), characterBytes_, 1, true});
  text_.appendChar(static_cast<char>(AnsiTextDecoder::kWordBreak));
  characterBytes_.clear();
  // Drops the decoder's held bytes as well; otherwise they would be joined to the next byte above
  // 127.
  decoder_.restart(0);
}

void HtmlTokenizer::putBack(int32_t c) {
  // There is room for one byte only. The -1 of the end of input is ignored, so callers may put
  // back whatever getByte() gave them.
  if (c >= 0) pushed_ = c;
}

void HtmlTokenizer::throwReadError(const char* documentName) {
  throw ImportFileException(documentName, "The document could not be read to its end.");
}

bool HtmlTokenizer::atEnd() { return pushed_ < 0 && input_.atEnd(); }

// A byte put back has left the input but has not been used, so it is not counted.
int64_t HtmlTokenizer::position() const { return input_.getPosition() - (pushed_ >= 0 ? 1 : 0); }

// In thousandths: byte 500 of 2000 gives 250. An empty source counts as finished, which also
// avoids dividing by zero.
int32_t HtmlTokenizer::getProgress() {
  const int64_t size = input_.size();
  if (size <= 0) return 1000;
  const int64_t progress = position() * 1000 / size;
  return static_cast<int32_t>(progress > 1000 ? 1000 : progress);
}

void HtmlTokenizer::rewind() {
  // Asked before the input is moved, so a failure met so far is carried over. mode_ is not reset:
  // an encoding judged in the first pass holds for the next, and both read the page alike.
  failed_ = readFailed();
  input_.seek(byteOrderMark_ ? 3 : 0);
  decoder_ = AnsiTextDecoder(mode_);
  characterBytes_.clear();
  pushed_ = -1;
  text_.clear();
  entities_.clear();
  preformatted_ = false;
  tag_.reset();
  body_.clear();
}

int32_t HtmlTokenizer::readChar() {
  const int32_t c = getByte();
  // Outside PRE a line break and the white space after it become one blank, so "a\r\n   b" reads
  // as "a b". Blanks in front of the break are left alone.
  if (preformatted_ || (c != '\r' && c != '\n')) return c;
  int32_t next;
  while ((next = getByte()) >= 0 && isWhite(next)) {
  }
  putBack(next);
  return ' ';
}

// Moves only as much as fits in out and keeps the rest, so a caller with a small buffer calls
// again until nothing comes. Calling nextToken() before that loses the remainder.
void HtmlTokenizer::takeText(XString& out) {
  out.clear();
  const int32_t n = text_.length() < out.roomLeft() ? text_.length() : out.roomLeft();
  out.appendBytes(text_.text(), n);
  text_.remove(0, n);
}

void HtmlTokenizer::takeEntityRecords(std::vector<EntityRecord>& out) {
  out.swap(entities_);
  entities_.clear();
}

// Reads up to and including what, in any case, adding all of it to collect. False means that the
// input ended first; what was read is still in collect.
bool HtmlTokenizer::skipPast(const char* what, DString& collect) {
  const int32_t n = static_cast<int32_t>(std::strlen(what));
  for (int32_t c; (c = getByte()) >= 0;) {
    collect.appendChar(static_cast<char>(c));
    if (c == 0) continue;
    // NUL bytes are not collected, so compare against the collected tail.
    const int32_t len = collect.length();
    // Comparing the last character first spares the full comparison for nearly every byte.
    if (len < n || lowerAscii(static_cast<char>(c)) != lowerAscii(what[n - 1])) continue;
    bool match = true;
    for (int32_t i = 0; i < n && match; ++i) match = lowerAscii(collect.text()[len - n + i]) == lowerAscii(what[i]);
    if (match) return true;
  }
  return false;
}

// Called with the '<' already read. The name is cut from raw at the first white space, or at the
// end of the tag if there is none, as in <b>.
int32_t HtmlTokenizer::readTag() {
  tag_.reset();
  body_.clear();
  bool named = false;
  bool closed = false;
  auto takeName = [&]() {
    named = true;
    const char* p = tag_.raw.text();
    int32_t n = 0;
    while (n < tag_.raw.length() && !isWhite(static_cast<unsigned char>(p[n]))) ++n;
    if (n > 0 && p[0] == '/') {
      tag_.isEnd = true;
      ++p;
      --n;
    }
    // "<br/>" is BR.
    while (n > 1 && p[n - 1] == '/') --n;
    std::string name(p, static_cast<size_t>(n));
    if (mode_ == AnsiTextDecoder::kUtf8 && hasHighByte(p, n)) name = lx::utf8ToEngineText(name);
    // A longer name is cut at kMaxName, so the lookup works on its beginning.
    for (size_t i = 0; i < name.size() && i < HtmlTag::kMaxName; ++i) tag_.name.appendChar(upperAscii(name[i]));
    tag_.id = htmlTagId(tag_.name.text());
  };
  for (int32_t c; (c = getByte()) >= 0;) {
    if (c == '>') {
      closed = true;
      break;
    }
    if (!named && isWhite(c)) takeName();
    tag_.raw.appendChar(static_cast<char>(c));
    // A comment needs no blank after its opening.
    if (!named && tag_.raw.length() == 3 && std::strcmp(tag_.raw.text(), "!--") == 0) takeName();
    // Left here because the text of a comment may contain '>', which the loop would take for its
    // end.
    if (named && tag_.id == kHtmlComment) break;
    // With a byte put back, reading straight from the input would overtake it. The run stops at
    // bytes of 128 and above, since those must pass through getByte() for the encoding to be
    // judged.
    if (named && pushed_ < 0) {
      // The attributes' ASCII up to the tag's end, straight from the input.
      const uint8_t* p = input_.peek();
      const int32_t n = input_.available();
      int32_t k = 0;
      while (k < n && p[k] != '>' && p[k] != 0 && p[k] < 0x80) ++k;
      tag_.raw.appendBytes(p, k);
      input_.advance(k);
    }
  }
  if (!named) takeName();
  // The dashes already in raw count for the match, so <!--> is a complete comment: reading '>'
  // makes the tail "-->".
  if (tag_.id == kHtmlComment && !closed) {
    // The body, its "-->" included, then the '>' dropped again.
    skipPast("-->", tag_.raw);
    if (tag_.raw.length() > 0 && tag_.raw.text()[tag_.raw.length() - 1] == '>')
      tag_.raw.setLength(tag_.raw.length() - 1);
  }
  // Taken after the tag has been read, because a byte within it may just have settled the
  // encoding.
  tag_.utf8 = mode_ == AnsiTextDecoder::kUtf8;
  // Makes readChar() keep line breaks from here to the closing PRE.
  if (tag_.id == kHtmlPre) preformatted_ = !tag_.isEnd;
  const bool selfClosed = tag_.raw.length() > 0 && tag_.raw.text()[tag_.raw.length() - 1] == '/';
  if (!tag_.isEnd && !selfClosed) {
    // The contents go to body_ up to and including the end tag, so they never appear as text and
    // no separate end token follows. STYLE has no id in the table and is known by its name. A tag
    // closed by its own slash has no body to skip.
    if (tag_.id == kHtmlScript)
      skipPast("</script>", body_);
    else if (tag_.name.compare("STYLE") == 0)
      skipPast("</style>", body_);
  }
  return tag_.id;
}

void HtmlTokenizer::readEntity() {
  XString entity(kMaxEntity + 8);
  entity.appendChar('&');
  const HtmlEntityTable& table = HtmlEntityTable::instance();
  int32_t c;
  for (;;) {
    c = getByte();
    // The length test lets entity grow to kMaxEntity + 1 characters at most, within the size it
    // was made with. The character that ended the loop stays in c for the code below.
    if (!isEntityChar(c) || entity.length() > kMaxEntity) break;
    entity.appendChar(static_cast<char>(c));
    const char* replacement = nullptr;
    // The table is asked after each character and the first match is taken, so an entity in
    // running text needs no ';'. Code 0 means that the replacement is a string, any other code is
    // the character itself.
    const int32_t code = table.lookup(entity.text() + 1, &replacement);
    if (code < 0) continue;
    const int32_t at = text_.length();
    if (code == 0)
      text_.appendText(replacement);
    else
      text_.appendChar(static_cast<char>(code));
    const int32_t next = getByte();
    // A ';' or one line break directly after the entity is used up with it; anything else belongs
    // to the text.
    if (next != ';' && next != '\r' && next != '\n') putBack(next);
    if (recordEntities_) entities_.push_back({at, entity.text(), text_.length() - at});
    return;
  }
  const int32_t at = text_.length();
  // A number can only be decoded when all its digits are there, so it is tried after the loop. For
  // "& b" the loop ends at once, the '&' is written as it stands and the blank is put back.
  if (entity.text()[1] == '#' && table.decodeName(entity.text() + 1, text_)) {
    if (c != ';') putBack(c);
    if (recordEntities_) entities_.push_back({at, entity.text(), text_.length() - at});
    return;
  }
  // Not an entity: the text as written; what ended it is read as itself.
  text_.appendText(entity.text());
  putBack(c);
}

int32_t HtmlTokenizer::nextToken() {
  text_.clear();
  entities_.clear();
  // Stops while kTextReserve is still free, so that one more character or entity replacement can
  // be appended without a test of its own.
  while (text_.roomLeft() >= kTextReserve) {
    const int32_t c = readChar();
    // Also true for the -1 of the end, so an unfinished sequence is closed before the piece of
    // text is handed over.
    if (c < 0x80 && !characterBytes_.empty()) endCharacter();
    if (c < 0) break;
    if (c == '<') {
      // The text in front of a tag is returned first and the '<' is read again by the next call.
      // An entity record counts even when its replacement added no text, or it would be lost when
      // that call clears the list.
      if (!text_.isEmpty() || !entities_.empty()) {
        putBack(c);
        return 0;
      }
      return readTag();
    }
    if (c == '&') {
      readEntity();
    } else if (c == 0) {
      return 0;
    } else if (c >= 0x80 && mode_ == AnsiTextDecoder::kUtf8) {
      readUtf8(static_cast<uint8_t>(c));
    } else {
      text_.appendChar(static_cast<char>(c));
      if (pushed_ < 0) {
        // The ASCII text after it that needs no care, straight from the
        // input, as far as the loop's room test lets it go.
        const uint8_t* p = input_.peek();
        // With r bytes of room, r - kTextReserve + 1 may be copied, which leaves one less than the
        // reserve and ends the loop. Line breaks, tabs and NULs stop the run and go through
        // readChar().
        int32_t n = text_.roomLeft() - kTextReserve + 1;
        if (n > input_.available()) n = input_.available();
        int32_t k = 0;
        while (k < n && p[k] >= ' ' && p[k] < 0x80 && p[k] != '<' && p[k] != '&') ++k;
        if (k > 0) {
          text_.appendBytes(p, k);
          input_.advance(k);
        }
      }
    }
  }
  // Text that runs to the end of the page is returned as a token of its own; only the next call,
  // finding nothing, reports the end.
  if (!text_.isEmpty() || !entities_.empty() || !atEnd()) return 0;
  return kHtmlEndOfDocument;
}

// Writes at most kDumpTokens tokens and uses them up, so the tokenizer has to be rewound before
// the page is read again. An attribute with an empty value shows its name alone.
void HtmlTokenizer::dumpTokens(std::ostream& out) {
  for (int i = 0; i < kDumpTokens; ++i) {
    const int32_t token = nextToken();
    if (token == kHtmlEndOfDocument) break;
    if (token == 0) {
      out << text_.text();
      continue;
    }
    out << (tag_.isEnd ? "</" : "<") << tag_.name.text() << "(" << token << ")";
    std::string name, value;
    for (int a = 0; a < tag_.attributeCount(); ++a) {
      tag_.attributeAt(a, name, value);
      out << " " << name;
      if (!value.empty()) out << " = \"" << value << "\"";
    }
    out << ">\n";
  }
}

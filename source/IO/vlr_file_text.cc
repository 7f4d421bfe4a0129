// Text forms of a record file: one field of the current record as text, and
// the export of a whole file to a delimited text file and back.
//
// Export file (lines end in CR LF):
//
//   _T_FileName,_L_Size,_D_ModDate,_B_Flags        the field line: "_", type, "_", name
//   "a report.txt",1024,"07/14/2003 09:30:45","\x0aff"
//   ...                                            one line per record, 0 .. count - 1
//
// Values: B as "\x" and two lower-case hex digits per byte, quoted; L and S
// in decimal; D, and U in its UTC figures, in the engine's date text form; C,
// T and any other letter as text, quoted when it holds the separator, a quote
// or a blank (inner quotes doubled).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "IO/io_file.h"
#include "IO/open_mode.h"
#include "IO/vlr_file.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/delimited_text.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr int32_t kLineCapacity = 32000;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void vlrFile::getFieldText(int32_t i, XString& out) const {
  out.clear();
  switch (fieldType(i)) {
    case 'B': {
      XString scratch(out.capacity());
      getText(i, scratch);
      if (scratch.length() == 0) {
        out << "(empty)";
        break;
      }
      out << "Binary ";
      out.appendULong(static_cast<uint32_t>(scratch.length()));
      out << " bytes: [";
      for (int32_t k = 0; k < scratch.length(); ++k)
        out.appendFormatted("%2.2x ", static_cast<uint8_t>(scratch.text()[k]));
      out << "]";
      break;
    }
    case 'D': {
      DateTime dt;
      getDate(i, dt);
      appendDateTime(out, dt);
      break;
    }
    case 'L': out.appendLong(getLong(i)); break;
    case 'S': out.appendShort(getShort(i)); break;
    case 'T': getText(i, out); break;
    default: break;
  }
}

void vlrFile::exportText(const char* fileName) {
  IOFile out;
  if (out.open(fileName, 7 | 32) < 0) return;
  DelimitedText line(kLineCapacity, ',', '"');
  for (int32_t i = 0; i < header_.fieldCount; ++i) {
    if (i > 0) line.appendChar(',');
    line.appendChar('_').appendChar(header_.fields[i].type).appendChar('_') << header_.fields[i].name;
  }
  out.writeLine(line.text());
  XString value(kLineCapacity);
  for (int32_t n = 0; n < header_.recordCount; ++n) {
    readRecord(n);
    line.clear();
    for (int32_t i = 0; i < header_.fieldCount; ++i) {
      switch (header_.fields[i].type) {
        case 'B': {
          if (line.length() > 0) line.appendChar(',');
          line << "\"\\x";
          const uint8_t* bytes = record_->field(i);
          for (int32_t k = 0; k < record_->fieldLength(i); ++k) line.appendFormatted("%2.2x", bytes[k]);
          line.appendChar('"');
          break;
        }
        case 'D': {
          DateTime dt;
          getDate(i, dt);
          value.clear();
          appendDateTime(value, dt);
          line.addField(value.text());
          break;
        }
        case 'U': {
          // Its 8 bytes hold zeros, which a text value cannot carry.
          DateTime dt;
          getTimeUtc(i, dt);
          value.clear();
          appendDateTime(value, dt);
          line.addField(value.text());
          break;
        }
        case 'L': line.addNumber(getLong(i)); break;
        case 'S': line.addNumber(getShort(i)); break;
        default:
          getText(i, value);
          line.addField(value.text());
          break;
      }
    }
    out.writeLine(line.text());
  }
  out.close();
}

void vlrFile::importText(const char* fileName) {
  IOFile in;
  if (in.open(fileName, kOpenRead) < 0) return;
  clear();
  DelimitedText line(kLineCapacity, ',', '"');
  XString value(kLineCapacity);
  if (in.getline(line) < 0) return;

  std::vector<uint8_t> list(vlrFieldDescriptorSize * (vlrMaxFields + 1), 0);
  int32_t fields = 0;
  while (fields < vlrMaxFields && line.takeField(value) == 0) {
    uint8_t* d = list.data() + vlrFieldDescriptorSize * fields;
    const char* t = value.text();
    const char* name = t;
    char type = 'T';
    if (t[0] == '_' && t[1] != 0) {
      type = t[1];
      name = t[2] ? t + 3 : "";
    }
    if (type == 0) type = 'T';
    d[0] = static_cast<uint8_t>(type);
    std::strncpy(reinterpret_cast<char*>(d + 4), name, 27);
    ++fields;
  }
  defineFields(list.data());
  // Rebuilding: nothing of an older content stays behind the new header.
  if (file_ != nullptr && (mode_ & kOpenWrite)) file_->setLength(firstRecordPos_);

  while (in.getline(line) >= 0 && line.length() >= 4) {
    clearRecord();
    for (int32_t i = 0; i < header_.fieldCount; ++i) {
      if (line.takeField(value) < 0) break;
      const char* t = value.text();
      switch (header_.fields[i].type) {
        case 'B':
          if (t[0] == '\\' && t[1] == 'x') {
            std::vector<uint8_t> bytes;
            for (const char* p = t + 2; p[0] && p[1]; p += 2) {
              int hi = hexValue(p[0]), lo = hexValue(p[1]);
              if (hi < 0 || lo < 0) break;
              bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            if (!bytes.empty()) setField(i, bytes.data(), static_cast<int32_t>(bytes.size()));
          } else {
            setText(i, t);
          }
          break;
        case 'D': {
          // The text of an empty date ("00/00/0000 ...") stays no date.
          DateTime dt(t);
          if (dt.month != 0 && dt.day != 0) setDate(i, dt);
          break;
        }
        case 'U': {
          DateTime dt(t);
          dt.zone = 0;  // the text holds UTC figures
          dt.daylight = 0;
          if (dt.month != 0 && dt.day != 0) setTimeUtc(i, dt);
          break;
        }
        case 'L': setLong(i, static_cast<int32_t>(std::atol(t))); break;
        case 'S': setShort(i, static_cast<int16_t>(std::atoi(t))); break;
        default: setText(i, t); break;
      }
    }
    appendRecord(header_.recordCount);
  }
}

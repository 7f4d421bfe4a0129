// A writer of compound files for tests, byte for byte: streams below the
// root (a right-sibling chain), small ones in the mini stream. After
// layout() the FAT, the directory entries and header values can be changed
// to make damaged files; bytes() then writes the image.
//
// Sectors in the image: stream data, the mini stream, the MiniFAT, the
// directory, the FAT, the DIFAT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OBJECTS/le_coding.h"

namespace lxtest {

class CfbBuilder {
 public:
  static constexpr int32_t kFree = -1, kEnd = -2, kFatSect = -3, kDifSect = -4;

  struct Entry {
    std::u16string name;
    uint8_t type = 2;  // 1 storage, 2 stream, 5 root
    std::string data;
    int32_t left = -1, right = -1, child = -1;
    int32_t start = kEnd;
    uint32_t size = 0;
    int32_t parent = 0;
  };

  explicit CfbBuilder(int sectorShift = 9, uint32_t cutoff = 4096) : shift_(sectorShift), cutoff_(cutoff) {
    Entry root;
    root.name = u"Root Entry";
    root.type = 5;
    entries.push_back(root);
  }

  int32_t sectorSize() const { return 1 << shift_; }
  int32_t perSector() const { return sectorSize() / 4; }

  // A stream (or storage) below parent; its directory id. Names are taken
  // byte by byte as UTF-16 units.
  int32_t addStream(const std::string& name, const std::string& data, int32_t parent = 0) {
    Entry e;
    e.name = widen(name);
    e.data = data;
    e.size = static_cast<uint32_t>(data.size());
    e.parent = parent;
    entries.push_back(e);
    return static_cast<int32_t>(entries.size()) - 1;
  }
  int32_t addStorage(const std::string& name, int32_t parent = 0) {
    const int32_t id = addStream(name, "", parent);
    entries[static_cast<size_t>(id)].type = 1;
    entries[static_cast<size_t>(id)].start = 0;
    return id;
  }
  // At least n FAT sectors (more than 109 need DIFAT sectors).
  void setMinFatSectors(int32_t n) { minFat_ = n; }
  // Unused entries between the used ones and the end of the directory's
  // sectors; a gap entry placed before entry id ends the directory there.
  void setGapBefore(int32_t id) { gapBefore_ = id; }

  // Places every stream; afterwards fat, entries and header may be edited.
  void layout() {
    const int32_t ss = sectorSize();
    sectors_.clear();
    fat.clear();
    chains_.assign(entries.size(), {});
    miniChains_.assign(entries.size(), {});
    // Sibling chains: each parent's children linked through right siblings.
    std::vector<int32_t> lastChild(entries.size(), -1);
    for (size_t i = 1; i < entries.size(); ++i) {
      Entry& e = entries[i];
      const size_t p = static_cast<size_t>(e.parent);
      if (lastChild[p] < 0)
        entries[p].child = static_cast<int32_t>(i);
      else
        entries[static_cast<size_t>(lastChild[p])].right = static_cast<int32_t>(i);
      lastChild[p] = static_cast<int32_t>(i);
    }
    // Regular streams.
    std::string mini;
    for (size_t i = 1; i < entries.size(); ++i) {
      Entry& e = entries[i];
      if (e.type != 2) continue;
      if (e.data.size() < cutoff_) {
        const int32_t first = static_cast<int32_t>(mini.size() / 64);
        for (size_t at = 0; at < e.data.size(); at += 64) {
          miniChains_[i].push_back(static_cast<int32_t>(mini.size() / 64));
          std::string part = e.data.substr(at, 64);
          part.resize(64, '\0');
          mini += part;
        }
        e.start = e.data.empty() ? kEnd : first;
      } else {
        chains_[i] = place(e.data);
        e.start = chains_[i][0];
      }
    }
    // The mini stream, the MiniFAT, the directory.
    entries[0].size = static_cast<uint32_t>(mini.size());
    chains_[0] = mini.empty() ? std::vector<int32_t>{} : place(mini);
    entries[0].start = mini.empty() ? kEnd : chains_[0][0];
    miniFat.assign(mini.size() / 64, kFree);
    for (const auto& chain : miniChains_)
      for (size_t k = 0; k < chain.size(); ++k)
        miniFat[static_cast<size_t>(chain[k])] = k + 1 < chain.size() ? chain[k + 1] : kEnd;
    miniFatChain_.clear();
    if (!miniFat.empty()) miniFatChain_ = place(std::string(miniFat.size() * 4, '\0'));  // filled by bytes()
    std::string dir;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (gapBefore_ == static_cast<int32_t>(i)) dir += std::string(64, '\0') + unusedTail();
      dir += entryBytes(entries[i]);
    }
    while (dir.size() % static_cast<size_t>(ss)) dir += std::string(64, '\0') + unusedTail();
    dirChain_ = place(dir);
    // FAT and DIFAT sectors, as many as the sectors need.
    int32_t nFat = 1, nDif = 0;
    for (;;) {
      const int32_t total = static_cast<int32_t>(sectors_.size()) + nFat + nDif;
      int32_t needFat = (total + perSector() - 1) / perSector();
      if (needFat < minFat_) needFat = minFat_;
      const int32_t needDif = needFat > 109 ? (needFat - 109 + perSector() - 2) / (perSector() - 1) : 0;
      if (needFat == nFat && needDif == nDif) break;
      nFat = needFat;
      nDif = needDif;
    }
    fatSectors.clear();
    difSectors_.clear();
    const int32_t base = static_cast<int32_t>(sectors_.size());
    for (int32_t i = 0; i < nFat; ++i) fatSectors.push_back(base + i);
    for (int32_t i = 0; i < nDif; ++i) difSectors_.push_back(base + nFat + i);
    fat.assign(static_cast<size_t>(nFat) * static_cast<size_t>(perSector()), kFree);
    for (size_t s = 0; s < sectors_.size(); ++s) fat[s] = kEnd;
    auto chainFat = [&](const std::vector<int32_t>& chain) {
      for (size_t k = 0; k + 1 < chain.size(); ++k) fat[static_cast<size_t>(chain[k])] = chain[k + 1];
    };
    for (const auto& chain : chains_) chainFat(chain);
    chainFat(miniFatChain_);
    chainFat(dirChain_);
    for (int32_t s : fatSectors) fat[static_cast<size_t>(s)] = kFatSect;
    for (int32_t s : difSectors_) fat[static_cast<size_t>(s)] = kDifSect;
    // Header.
    header.assign(512, '\0');
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    header.replace(0, 8, reinterpret_cast<const char*>(sig), 8);
    setU16(0x18, 0x3E);
    setU16(0x1A, shift_ == 12 ? 4 : 3);
    setU16(0x1C, 0xFFFE);
    setU16(0x1E, static_cast<uint16_t>(shift_));
    setU16(0x20, 6);
    setU32(0x2C, static_cast<uint32_t>(nFat));
    setU32(0x30, static_cast<uint32_t>(dirChain_[0]));
    setU32(0x38, cutoff_);
    setU32(0x3C, static_cast<uint32_t>(miniFatChain_.empty() ? kEnd : miniFatChain_[0]));
    setU32(0x40, static_cast<uint32_t>(miniFatChain_.size()));
    setU32(0x44, static_cast<uint32_t>(difSectors_.empty() ? kEnd : difSectors_[0]));
    setU32(0x48, static_cast<uint32_t>(nDif));
    for (int i = 0; i < 109; ++i)
      setU32(0x4C + 4 * i, static_cast<uint32_t>(i < nFat ? fatSectors[static_cast<size_t>(i)] : kFree));
    // The directory is serialized again in bytes(), from entries.
    dirBytes_ = static_cast<int32_t>(dir.size());
  }

  // The image. FAT, DIFAT and directory come from fat, fatSectors and
  // entries as they stand.
  std::string bytes() const {
    const int32_t ss = sectorSize();
    std::string out = header;
    out.resize(static_cast<size_t>(ss), '\0');
    std::vector<std::string> image = sectors_;
    std::string dir;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (gapBefore_ == static_cast<int32_t>(i)) dir += std::string(64, '\0') + unusedTail();
      dir += entryBytes(entries[i]);
    }
    while (static_cast<int32_t>(dir.size()) < dirBytes_) dir += std::string(64, '\0') + unusedTail();
    for (size_t k = 0; k < dirChain_.size(); ++k)
      image[static_cast<size_t>(dirChain_[k])] = dir.substr(k * static_cast<size_t>(ss), static_cast<size_t>(ss));
    std::string table;
    for (int32_t v : miniFat) table += u32(static_cast<uint32_t>(v));
    table.resize(miniFatChain_.size() * static_cast<size_t>(ss), '\xFF');
    for (size_t k = 0; k < miniFatChain_.size(); ++k)
      image[static_cast<size_t>(miniFatChain_[k])] = table.substr(k * static_cast<size_t>(ss), static_cast<size_t>(ss));
    for (size_t f = 0; f < fatSectors.size(); ++f) {
      std::string sector;
      for (int32_t i = 0; i < perSector(); ++i)
        sector += u32(static_cast<uint32_t>(fat[f * static_cast<size_t>(perSector()) + static_cast<size_t>(i)]));
      image.push_back(sector);
    }
    for (size_t d = 0; d < difSectors_.size(); ++d) {
      std::string sector;
      for (int32_t i = 0; i < perSector() - 1; ++i) {
        const size_t f = 109 + d * static_cast<size_t>(perSector() - 1) + static_cast<size_t>(i);
        sector += u32(static_cast<uint32_t>(f < fatSectors.size() ? fatSectors[f] : kFree));
      }
      sector += u32(static_cast<uint32_t>(d + 1 < difSectors_.size() ? difSectors_[d + 1] : kEnd));
      image.push_back(sector);
    }
    for (const std::string& s : image) out += s;
    return out;
  }

  // Sectors of a regular stream (or of the mini stream, id 0), in order.
  const std::vector<int32_t>& chainOf(int32_t id) const { return chains_[static_cast<size_t>(id)]; }
  const std::vector<int32_t>& miniChainOf(int32_t id) const { return miniChains_[static_cast<size_t>(id)]; }
  const std::vector<int32_t>& directoryChain() const { return dirChain_; }
  const std::vector<int32_t>& difatSectors() const { return difSectors_; }
  int32_t sectorCount() const { return static_cast<int32_t>(sectors_.size() + fatSectors.size() + difSectors_.size()); }
  // Byte offset of sector n in the image.
  int64_t offsetOf(int32_t n) const { return (static_cast<int64_t>(n) + 1) * sectorSize(); }

  void setU16(int at, uint16_t v) {
    uint8_t b[2];
    lx::putU16(b, v);
    header.replace(static_cast<size_t>(at), 2, reinterpret_cast<const char*>(b), 2);
  }
  void setU32(int at, uint32_t v) { header.replace(static_cast<size_t>(at), 4, u32(v)); }

  static std::string u32(uint32_t v) {
    uint8_t b[4];
    lx::putU32(b, v);
    return std::string(reinterpret_cast<const char*>(b), 4);
  }
  static std::u16string widen(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s) w.push_back(c);
    return w;
  }

  std::vector<Entry> entries;       // 0 is the root
  std::vector<int32_t> fat;         // next sector of every sector
  std::vector<int32_t> fatSectors;  // where the FAT sectors are
  std::vector<int32_t> miniFat;     // next mini sector of every mini sector
  std::string header;               // 512 bytes

 private:
  std::vector<int32_t> place(const std::string& data) {
    std::vector<int32_t> chain;
    const size_t ss = static_cast<size_t>(sectorSize());
    for (size_t at = 0; at < data.size() || chain.empty(); at += ss) {
      std::string part = at < data.size() ? data.substr(at, ss) : std::string();
      part.resize(ss, '\0');
      chain.push_back(static_cast<int32_t>(sectors_.size()));
      sectors_.push_back(part);
    }
    return chain;
  }
  static std::string unusedTail() {
    // Past the name: length 0, type 0, colour 0, three sibling ids of -1.
    std::string t(64, '\0');
    for (int i = 4; i < 16; ++i) t[static_cast<size_t>(i)] = '\xFF';
    return t;
  }
  static std::string entryBytes(const Entry& e) {
    std::string b(128, '\0');
    size_t n = 0;
    for (char16_t c : e.name) {
      if (n >= 31) break;
      b[2 * n] = static_cast<char>(c & 0xFF);
      b[2 * n + 1] = static_cast<char>(c >> 8);
      ++n;
    }
    uint8_t* p = reinterpret_cast<uint8_t*>(b.data());
    lx::putU16(p + 64, static_cast<uint16_t>((n + 1) * 2));
    p[66] = e.type;
    p[67] = 1;
    lx::putI32(p + 68, e.left);
    lx::putI32(p + 72, e.right);
    lx::putI32(p + 76, e.child);
    lx::putI32(p + 116, e.start);
    lx::putU32(p + 120, e.size);
    return b;
  }

  int shift_;
  uint32_t cutoff_;
  int32_t minFat_ = 0;
  int32_t gapBefore_ = -1;
  std::vector<std::string> sectors_;  // stream, mini stream, MiniFAT and directory sectors
  std::vector<std::vector<int32_t>> chains_, miniChains_;
  std::vector<int32_t> miniFatChain_, dirChain_, difSectors_;
  int32_t dirBytes_ = 0;
};

}  // namespace lxtest

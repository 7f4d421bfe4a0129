#include "IO/bit_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <random>
#include <string>
#include <vector>

#include "IO/io_file.h"
#include "OBJECTS/d_list.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kCreateReadWrite = 7;

// Up to count values descending from one of width bits (the widest first,
// as the engine's lists are), each below the one before by 1 to step.
std::vector<int32_t> randomDescending(std::mt19937& rng, int32_t width, int32_t count, uint32_t step) {
  std::vector<int32_t> list;
  int32_t v = static_cast<int32_t>((1u << (width - 1)) | (rng() & ((1u << (width - 1)) - 1)));
  for (int32_t k = 0; k < count && v > 0; ++k) {
    list.push_back(v);
    v -= 1 + static_cast<int32_t>(rng() % step);
  }
  return list;
}

std::vector<int32_t> values(DList& list) {
  std::vector<int32_t> out;
  for (DListNode* node = list.firstNode(); !list.isHeader(node); node = node->next)
    for (int32_t i = 0; i < node->block->count; ++i) out.push_back(node->block->values[i]);
  return out;
}

void fill(DList& list, const std::vector<int32_t>& v) {
  for (int32_t x : v) list.append(x);
}

// A file written with a BitIO and closed, then the bytes on disk.
class BitFile {
 public:
  BitFile() : path_(dir_.file("bits.bin")) {}
  const std::string& path() const { return path_; }
  std::string bytes() const { return lxtest::readFile(path_); }

 private:
  lxtest::TempDir dir_;
  std::string path_;
};

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(BitIO, BitsAreStoredMostSignificantFirst) {
  BitFile f;
  IOFile file;
  ASSERT_EQ(file.open(f.path().c_str(), kCreateReadWrite), 0);
  BitIO bits(&file);
  bits.writeBit(1);
  bits.writeBit(0);
  bits.writeBit(7);  // any nonzero flag is a 1
  bits.flush();
  EXPECT_EQ(file.getLength(), 1);
  EXPECT_EQ(file.position(), 1);
  file.close();
  EXPECT_EQ(hex(f.bytes()), "A0");
}

TEST(BitIO, PackedListBytes) {
  struct Case {
    std::vector<int32_t> list;
    const char* bytes;
  };
  const Case cases[] = {
      {{5, 3, 1}, "1B AC 80"},  // 00011 011 101 011 001
      {{0}, "0C"},              // 00001 1 0
      {{}, "08"},               // 00001 0
      {{4, 9}, "1A 84"},        // 00011 010 100 001: a wider later value keeps its low bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    BitFile f;
    IOFile file;
    ASSERT_EQ(file.open(f.path().c_str(), kCreateReadWrite), 0);
    DList list;
    fill(list, c.list);
    BitIO bits(&file);
    bits.writeList(list);
    bits.flush();
    file.close();
    EXPECT_EQ(hex(f.bytes()), c.bytes);

    // The array form writes the same bits, also after a partial byte.
    BitFile g;
    IOFile other;
    ASSERT_EQ(other.open(g.path().c_str(), kCreateReadWrite), 0);
    BitIO arrayBits(&other);
    arrayBits.writeList(c.list.data(), static_cast<int32_t>(c.list.size()));
    arrayBits.flush();
    arrayBits.writeBits(5, 3);
    arrayBits.writeList(c.list.data(), static_cast<int32_t>(c.list.size()));
    arrayBits.writeList(list);
    arrayBits.flush();
    other.close();
    BitFile h;
    IOFile expected;
    ASSERT_EQ(expected.open(h.path().c_str(), kCreateReadWrite), 0);
    BitIO listBits(&expected);
    listBits.writeList(list);
    listBits.flush();
    listBits.writeBits(5, 3);
    listBits.writeList(list);
    listBits.writeList(list);
    listBits.flush();
    expected.close();
    EXPECT_EQ(hex(g.bytes()), hex(h.bytes()));
    EXPECT_EQ(hex(g.bytes()).substr(0, std::strlen(c.bytes)), c.bytes);
  }
}

// Opens a file with the given bytes for reading and writing.
class ByteFile {
 public:
  explicit ByteFile(const std::string& bytes) : path_(dir_.write("in.bin", bytes)) {
    EXPECT_EQ(file.open(path_.c_str(), kCreateReadWrite), 0);
  }
  IOFile file;

 private:
  lxtest::TempDir dir_;
  std::string path_;
};

TEST(BitIO, ReadsListsBack) {
  ByteFile in(std::string("\x1B\xAC\x80\x0C", 4));
  BitIO bits(&in.file);
  DList list;
  bits.readList(list);
  EXPECT_EQ(values(list), (std::vector<int32_t>{5, 3, 1}));
  bits.alignRead();  // the list ended inside the third byte
  DList zero;
  bits.readList(zero);
  EXPECT_EQ(values(zero), (std::vector<int32_t>{0}));
}

TEST(BitIO, ReadingPastTheEndGivesZerosAndSetsTheEndFlag) {
  ByteFile in(std::string("\xFF", 1));
  BitIO bits(&in.file);
  EXPECT_EQ(bits.readBits(7), 0x7Fu);
  EXPECT_FALSE(in.file.isAtEnd());
  EXPECT_EQ(bits.readBits(1), 1u);
  EXPECT_FALSE(in.file.isAtEnd());
  EXPECT_EQ(bits.readBits(3), 0u);
  EXPECT_TRUE(in.file.isAtEnd());
  EXPECT_EQ(bits.readBits(0), 0u);
  EXPECT_EQ(bits.readBits(-4), 0u);
}

TEST(BitIO, DamagedCountStopsAtTheEnd) {
  // Width 31 and a count of about two thousand million, then nothing.
  ByteFile in(std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
  BitIO bits(&in.file);
  DList list;
  bits.readList(list);
  EXPECT_LT(list.getCount(), 4);
  EXPECT_TRUE(in.file.isAtEnd());
}

TEST(BitIO, WideListsUseThirtyTwoBitArithmetic) {
  BitFile f;
  {
    IOFile file;
    ASSERT_EQ(file.open(f.path().c_str(), kCreateReadWrite), 0);
    BitIO bits(&file);
    DList wide;
    fill(wide, {0xFFFFF, 0x80000, 3});  // w 20
    bits.writeList(wide);
    DList next;
    fill(next, {6, 2});
    bits.writeList(next);
    bits.writeBits(0x2A, 6);
    bits.flush();
    file.close();
  }
  // 5 + 20 + 3 x 20 bits, then the second list: 5 + 3 + 2 x 3, then 6.
  EXPECT_EQ(f.bytes().size(), static_cast<size_t>((85 + 14 + 6 + 7) / 8));
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    IOFile file;
    ASSERT_EQ(file.open(f.path().c_str(), 1), 0);
    BitIO bits(&file);
    DList wide;
    if (skip) {
      bits.skipList();
    } else {
      bits.readList(wide);
      EXPECT_EQ(values(wide), (std::vector<int32_t>{0xFFFFF, 0x80000, 3}));
    }
    DList next;
    bits.readList(next);
    EXPECT_EQ(values(next), (std::vector<int32_t>{6, 2}));
    EXPECT_EQ(bits.readBits(6), 0x2Au);
  }
}

TEST(BitIO, SeekForReadDropsThePartlyReadByte) {
  ByteFile in(std::string("\xF0\x0F\xAA", 3));
  BitIO bits(&in.file);
  EXPECT_EQ(bits.readBits(4), 0xFu);
  EXPECT_EQ(bits.seekForRead(1), 0);
  EXPECT_EQ(bits.readBits(8), 0x0Fu);
  EXPECT_EQ(bits.readBits(3), 5u);
  EXPECT_EQ(bits.seekForRead(0), 0);
  EXPECT_EQ(bits.readBits(12), 0xF00u);
}

// What the reference-list reader does at the end of a list: drop the rest of
// the byte, read whole bytes through the buffer, go on reading bits.
TEST(BitIO, AlignReadHandsTheBufferItsPositionBack) {
  std::string bytes(1024, 0);
  for (int i = 0; i < 1024; ++i) bytes[i] = static_cast<char>(i * 7);
  ByteFile in(bytes);  // 512-byte blocks
  BitIO bits(&in.file);
  for (int32_t k : {0, 1, 7, 300, 500, 505, 509, 510, 511, 512, 513, 1000}) {
    SCOPED_TRACE(k);
    ASSERT_EQ(bits.seekForRead(k), 0);
    const uint32_t first = static_cast<uint8_t>(k * 7);
    const uint32_t second = static_cast<uint8_t>((k + 1) * 7);
    EXPECT_EQ(bits.readBits(12), (first << 4) | (second >> 4));
    bits.alignRead();
    EXPECT_EQ(in.file.position(), k + 2);
    EXPECT_EQ(in.file.getc(), static_cast<uint8_t>((k + 2) * 7));
    EXPECT_EQ(bits.readBits(8), static_cast<uint8_t>((k + 3) * 7));

    ASSERT_EQ(bits.seekForRead(k), 0);
    bits.readBits(4);
    bits.alignRead();
    EXPECT_EQ(in.file.position(), k + 1);
  }
  ASSERT_EQ(bits.seekForRead(20), 0);
  bits.readBits(3);
  EXPECT_EQ(bits.detach(), &in.file);
  EXPECT_EQ(in.file.position(), 21);  // just past the byte of the next bit
  EXPECT_EQ(bits.readBits(8), 0u);    // detached: nothing to read
}

TEST(BitIO, SeekForWriteFlushesThenWritesInPlace) {
  BitFile f;
  IOFile file;
  ASSERT_EQ(file.open(f.path().c_str(), kCreateReadWrite), 0);
  BitIO bits(&file);
  bits.writeBits(0xABCD, 16);
  bits.writeBits(1, 1);  // a partial byte, completed by the seek
  EXPECT_EQ(bits.seekForWrite(1), 0);
  bits.writeBits(0x3C, 8);
  bits.flush();
  file.close();
  EXPECT_EQ(hex(f.bytes()), "AB 3C 80");
}

// Writes random bit fields and lists across several blocks, reads them back
// from a fresh file, once decoding every list and once skipping every other.
TEST(BitIO, RandomRoundTrip) {
  std::mt19937 rng(2024);
  struct Item {
    int32_t bits;  // a bit field of this width, or 0 for a list
    uint32_t value;
    std::vector<int32_t> list;
  };
  std::vector<Item> items;
  for (int i = 0; i < 3000; ++i) {
    Item item{};
    if (rng() % 2) {
      item.bits = 1 + static_cast<int32_t>(rng() % 32);
      item.value = static_cast<uint32_t>(rng()) & (0xFFFFFFFFu >> (32 - item.bits));
    } else {
      // Descending, as the engine's lists are: the first value is the widest.
      const int32_t width = 1 + static_cast<int32_t>(rng() % 31);
      const int32_t count = static_cast<int32_t>(rng() % 40);
      item.list = randomDescending(rng, width, count, 7);
    }
    items.push_back(item);
  }
  BitFile f;
  {
    IOFile file;
    ASSERT_EQ(file.open(f.path().c_str(), kCreateReadWrite), 0);
    BitIO bits(&file);
    for (const Item& item : items) {
      if (item.bits > 0) {
        bits.writeBits(item.value, item.bits);
      } else {
        DList list;
        fill(list, item.list);
        bits.writeList(list);
      }
    }
    bits.flush();
    file.close();
  }
  for (bool skipOdd : {false, true}) {
    SCOPED_TRACE(skipOdd);
    IOFile file;
    ASSERT_EQ(file.open(f.path().c_str(), 1), 0);
    BitIO bits(&file);
    int listNumber = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      if (item.bits > 0) {
        ASSERT_EQ(bits.readBits(item.bits), item.value) << "item " << i;
      } else if (skipOdd && listNumber++ % 2 == 1) {
        bits.skipList();
      } else {
        DList list;
        bits.readList(list);
        ASSERT_EQ(values(list), item.list.empty() ? std::vector<int32_t>() : item.list) << "item " << i;
      }
    }
    EXPECT_FALSE(file.isAtEnd());
  }
}

// Lists of every length up to a few blocks, read back through a list, an
// array and a skip, on buffers of several sizes: the values, the counts and
// the bits after each list the same.
TEST(BitIO, LongListsReadTheSameEveryWay) {
  std::mt19937 rng(77);
  std::vector<std::vector<int32_t>> lists;
  for (int i = 0; i < 120; ++i) {
    const int32_t width = 1 + static_cast<int32_t>(rng() % 31);
    const int32_t count = static_cast<int32_t>(i % 3 == 0 ? rng() % 2000 : rng() % 300);
    lists.push_back(randomDescending(rng, width, count, 3));
  }
  BitFile f;
  {
    IOFile file;
    ASSERT_EQ(file.open(f.path().c_str(), kCreateReadWrite), 0);
    BitIO bits(&file);
    for (size_t i = 0; i < lists.size(); ++i) {
      DList list;
      fill(list, lists[i]);
      bits.writeList(list);
      bits.writeBits(static_cast<uint32_t>(i % 8), 3);  // a marker after each list
    }
    bits.flush();
    file.close();
  }
  for (int32_t size : {512, 1024, 4096}) {
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(way));
      IOFile file(size);
      ASSERT_EQ(file.open(f.path().c_str(), 1), 0);
      BitIO bits(&file);
      for (size_t i = 0; i < lists.size(); ++i) {
        const std::vector<int32_t>& want = lists[i];
        if (way == 0) {
          DList list;
          bits.readList(list);
          ASSERT_EQ(values(list), want) << "list " << i;
        } else if (way == 1) {
          std::vector<int32_t> array = {-1};  // read values are appended
          bits.readList(array);
          ASSERT_EQ(array.size(), want.size() + 1) << "list " << i;
          ASSERT_TRUE(std::equal(want.begin(), want.end(), array.begin() + 1)) << "list " << i;
        } else {
          // An empty list is written with width 1 and a count of 0.
          ASSERT_EQ(bits.skipList(), static_cast<uint32_t>(want.size())) << "list " << i;
        }
        ASSERT_EQ(bits.readBits(3), static_cast<uint32_t>(i % 8)) << "list " << i;
      }
      EXPECT_FALSE(file.isAtEnd());
    }
  }
}

TEST(BitIO, DamagedCountFillsNoArrayPastTheEnd) {
  ByteFile in(std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
  BitIO bits(&in.file);
  std::vector<int32_t> array;
  bits.readList(array);
  EXPECT_LT(array.size(), 4u);
  EXPECT_TRUE(in.file.isAtEnd());
}

}  // namespace

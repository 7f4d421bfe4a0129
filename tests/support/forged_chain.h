// Forged word keys: a word "forged" whose reference chain is written as the
// test says, so that tests can show what meets a damaged chain, and a word
// found in a field that shares another word's list. Header only: include it
// from test programs that link the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "INDEX/text_db.h"
#include "IO/field_word.h"
#include "IO/key_file.h"
#include "IO/reference_list.h"

namespace lxtest {

using Lists = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// A word whose chain is made here: lists of (id, positions) written
// newest first. continuation of the newest list: the older list, or
// itself when selfLoop.
inline void forgeChain(const std::string& folder, const Lists& older, const Lists& newer, bool selfLoop) {
  TextDB db;
  ASSERT_EQ(db.openAt(folder.c_str(), TextDB::kRead | TextDB::kWrite, ixfInfo), 0);
  ASSERT_EQ(db.open(TextDB::kRead | TextDB::kWrite, ixfKeyFile | ixfRefs | ixfDocFile), 0);
  IOFile& refs = db.refs();
  auto writeList = [&](const Lists& list, uint32_t next) {
    refs.seek(refs.getLength());
    const uint32_t start = static_cast<uint32_t>(refs.position());
    RefWriter writer;
    writer.attach(&refs);
    for (const auto& [id, positions] : list) {
      writer.putId(id);
      writer.writeList(positions.data(), static_cast<int32_t>(positions.size()));
    }
    writer.endList(next == 1 ? start : next);
    refs.flush();
    return start;
  };
  uint32_t next = older.empty() ? (selfLoop ? 1 : 0) : writeList(older, 0);
  const uint32_t head = writeList(newer, next);
  WordInfo info;
  info.position = head;
  info.citeCount = 1;
  info.docIdCount = 1;
  uint8_t bytes[12];
  info.encode(bytes);
  ASSERT_EQ(db.keyFile().addWithInfo(kkWord, "forged", bytes, nullptr), 0);
  db.close(ixfAllFiles);
}

// Adds word in field fieldNumber, with the list and counts of listed, an
// existing word; fieldNames (when given) are added to the index's fields
// first, in order.
inline void addFieldWord(const std::string& folder, const char* word, int32_t fieldNumber, const char* listed,
                         const std::vector<const char*>& fieldNames = {}) {
  TextDB db;
  ASSERT_EQ(db.openAt(folder.c_str(), TextDB::kRead | TextDB::kWrite, ixfInfo), 0);
  ASSERT_EQ(db.open(TextDB::kRead | TextDB::kWrite, ixfKeyFile), 0);
  for (const char* name : fieldNames) db.info().fields.add(name);
  KeyFile& keys = db.keyFile();
  ASSERT_EQ(keys.find(kkWord, listed), 0);
  uint8_t info[12];
  WordInfo::decode(keys.getInfo()).encode(info);
  XString key;
  makeFieldWord(key, word, fieldNumber);
  ASSERT_EQ(keys.addWithInfo(kkWord, key.text(), info, nullptr), 0);
  db.close(ixfAllFiles);
}

}  // namespace lxtest

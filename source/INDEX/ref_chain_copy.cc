/*
 * Copies one word's document ids and positions from a reader to a writer while renumbering the
 * ids. CopyRefs() converts each id through the mapping, has idCheck() approve it, and only then
 * writes it with its positions.
 */
#include "INDEX/ref_chain_copy.h"

#include "INDEX/id_conversion_table.h"
#include "IO/reference_list.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/xstring.h"

uint32_t IdMapping::newId(uint32_t oldId) const {
  const uint32_t id = table->convert(oldId);
  // A dropped id must stay 0; with idBase 100 it would otherwise become 100, an id the target
  // already had.
  return id == 0 ? 0 : idBase + id;
}

int32_t idCheck(const IdMapping& mapping, const char* step, const char* word, int32_t newId, int32_t prevId,
                int32_t origId) {
  const bool inRange = newId >= 1 && newId <= mapping.maxId;
  // Strictly descending: after prevId 7, a newId of 6 passes and a second 7 is reported as out of
  // order.
  if (inRange && (prevId == 0 || newId < prevId)) return 0;
  XString text(1024);
  text.appendText("ERROR ").appendText(mapping.job).appendText(": ").appendText(step).appendChar(' ');
  text.appendText(word);
  if (inRange) {
    text.appendText(" ids out of order ").appendLong(newId).appendText(" >= ").appendLong(prevId);
    text.appendText(" origId = ").appendLong(origId);
  } else {
    text.appendText(" bad id. ").appendLong(newId).appendText(" origId = ").appendLong(origId);
  }
  // Ids that do not descend come from a damaged chain: reported, never
  // written (the writer would refuse them) nor followed further.
  return reportDamage(text.text());
}

int32_t CopyRefs(const char* word, RefWriter& writer, RefReader& reader, std::vector<int32_t>& positions,
                 const IdMapping& mapping, ChainCopy& copy) {
  for (int32_t id = reader.getId(); id != 0;) {
    const int32_t newId = static_cast<int32_t>(mapping.newId(static_cast<uint32_t>(id)));
    if (newId == 0) {
      // The positions of a dropped document must still be passed over to reach the next id; prevId
      // stays at the last id written.
      id = reader.skipList();
      continue;
    }
    if (idCheck(mapping, "CopyRefs", word, newId, copy.prevId, id) != 0) return -1;
    if (writer.putId(newId) != 0) return -1;
    positions.clear();
    reader.readList(positions);
    writer.writeList(positions.data(), static_cast<int32_t>(positions.size()));
    copy.prevId = newId;
    copy.hits += static_cast<uint32_t>(positions.size());
    copy.docs += 1;
    id = reader.getId();
  }
  return 0;
}

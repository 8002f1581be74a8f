// The repair of an article text store whose rows overlap or point at no readable record
// (model/text_store.h gives the layout): every readable text is copied into a fresh store file,
// the rows that cannot be read leave the index, and the old file is kept beside the new one.
//
// A readable text keeps its Offset in the fresh file, so the old rows read the same texts from
// it as from the old file: the moment the fresh file takes the old one's name changes nothing
// that a reader sees. Where two readable records share bytes, the one that begins first (the
// smaller article number when both begin together) keeps the place and the other gets a copy
// of its own after the last block; a room that reaches into the next record is cut back to it.
// Only then does one engine transaction move those rows, cut those rooms and drop the rows of
// the texts that could not be read. A kill at any moment leaves a store whose every readable
// text reads as before.
//
// A store that the database keeps (StoreFile::Open) changes in one transaction instead: the old
// bytes are copied to the kept name, the fresh ones written in their place and the rows changed
// together, so a reader sees the old store or the repaired one.
#pragma once

#include <string>
#include <vector>

#include "model/text_store.h"
#include "platform/streams/status.h"
#include "tables/cursor.h"
#include "tables/database.h"

namespace model {

struct RepairOutcome {
  std::vector<StoredRow> unreadable;  // rows that pointed at no readable record; dropped
  std::vector<StoredRow> copied;      // texts that shared bytes with another: their old rows
  int texts = 0;                      // readable texts in the fresh store
  std::string kept_file;              // the old store file's new name; empty when there was none
};

// Repairs the store `store_file` (a native path) of the index `index`, which belongs to
// `database`. Holds table lock kind 2 on the index throughout. On failure nothing that a reader
// sees has changed and the status says what failed; *outcome tells what had been done (the
// fresh file and the kept file may exist).
streams::Status RepairStore(tables::Database& database, tables::Cursor& index,
                            const std::string& store_file, RepairOutcome* outcome);

}  // namespace model

/*
 * Walks a stored record's bytes and prints them as an indented tree without building the objects.
 * DumpRecord makes one DumpContext per record and calls Object, which reads a type id, looks it up
 * in the DumpTable and runs the function found; a collection's function calls Object again for its
 * items, so nesting is plain recursion. Damage stays in the stream's status and an unknown type
 * sets lost_ in the context. Both end the walk, but only damage makes DumpRecord return an error.
 */
#include "tools/vantres/dump.h"

#include <cstdio>
#include <utility>

#include "platform/streams/memory_stream.h"
#include "tools/vantres/record_dumps.h"
#include "tools/vantres/script_syntax.h"
#include "tools/vantres/view_dumps.h"

namespace vantres {

DumpContext::DumpContext(std::ostream& out, const DumpTable& table, std::uint64_t end)
    : out_(out), table_(table), end_(end) {}

void DumpContext::Line(std::string_view utf8) {
  out_ << std::string(2 * depth_, ' ') << utf8 << '\n';
}

void DumpContext::Field(std::string_view name, std::int64_t value) {
  Line(std::string(name) + ": " + std::to_string(value));
}

void DumpContext::Hex(std::string_view name, std::uint32_t value, int digits) {
  // `digits` is a minimum width, so 0x1234 with 2 digits still prints whole. A 32-bit value needs
  // at most 11 bytes here, terminator included.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(value));
  Line(std::string(name) + ": " + buf);
}

void DumpContext::Text(std::string_view name, std::string_view cp866) {
  Line(std::string(name) + ": " + QuoteText(cp866));
}

void DumpContext::Open(std::string_view heading) {
  Line(heading);
  ++depth_;
}

void DumpContext::Close() {
  // An unmatched Close stays at depth 0; a negative depth would become a huge space count in Line.
  if (depth_ > 0) --depth_;
}

void DumpContext::HexDump(streams::Stream& in) {
  const std::uint64_t start = in.Position();
  // The stream may be shorter than the record claims, so the nearer of the two ends bounds the
  // dump.
  const std::uint64_t stop = end_ < in.Size() ? end_ : in.Size();
  for (std::uint64_t at = start; at < stop; at += 16) {
    // The last row takes what is left: 20 bytes make a row of 16 and one of 4.
    const std::size_t n = static_cast<std::size_t>(stop - at < 16 ? stop - at : 16);
    const std::string bytes = in.ReadBytes(n);
    if (bytes.size() != n) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08llX ", static_cast<unsigned long long>(at));
    std::string line = buf;
    std::string ascii;
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::snprintf(buf, sizeof buf, " %02X", b);
        line += buf;
        // Bytes outside printable ASCII become dots, so no code page 866 byte reaches the UTF-8
        // output.
        ascii += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
      } else {
        // Pads a short row so that its text column lines up with the full rows.
        line += "   ";
      }
    }
    Line(line + "  |" + ascii + "|");
  }
}

void DumpContext::BeginGroup() { groups_.push_back({labels_.size(), {}}); }

// Peer references wait until here because a subview may refer to one stored after it, and the
// count is final only once all are read. With 3 subviews, [3] passes and [4] fails the stream. The
// frame is popped first, so an enclosing group becomes current again whatever the outcome.
void DumpContext::EndGroup(streams::Stream& in, int count) {
  if (groups_.empty()) return;
  const GroupFrame frame = std::move(groups_.back());
  groups_.pop_back();
  for (const PendingReference& reference : frame.references) {
    // Keeps the first error: neither an earlier stream failure nor the first bad reference is
    // overwritten.
    if (!in.ok()) return;
    if (reference.k > count) {
      in.SetError(streams::Status::Corrupt(reference.where + " [" + std::to_string(reference.k) +
                                           "] is past the group's " + std::to_string(count) +
                                           (count == 1 ? " subview" : " subviews")));
    }
  }
}

void DumpContext::PeerReference(std::string_view field, int k) {
  // 0 means that no peer is referenced, so there is nothing to check later.
  if (groups_.empty() || k == 0) return;
  GroupFrame& frame = groups_.back();
  std::string where;
  // Joins only the labels opened since the group began. With labels "window" and "[2]" and a group
  // that began at one label, the message starts with "[2] ".
  for (std::size_t i = frame.labels; i < labels_.size(); ++i) where += labels_[i] + " ";
  frame.references.push_back({where + std::string(field), k});
}

bool DumpContext::SubviewReference(streams::Stream& in, std::string_view field, int k, int count) {
  // Here the count is already known, so the check need not wait for EndGroup.
  if (in.ok() && k > count) {
    in.SetError(streams::Status::Corrupt(std::string(field) + " [" + std::to_string(k) +
                                         "] is past the group's " + std::to_string(count) +
                                         (count == 1 ? " subview" : " subviews")));
  }
  return in.ok();
}

bool DumpContext::Object(streams::Stream& in, std::string_view label, std::uint16_t* type_id) {
  if (lost_ || !in.ok()) return false;
  if (nesting_ >= streams::Stream::kMaxObjectDepth) {
    in.SetError(streams::Status::Corrupt("objects nested too deeply at offset " +
                                         std::to_string(in.Position())));
    return false;
  }
  const std::uint64_t start = in.Position();
  const std::uint16_t id = in.ReadU16();
  if (!in.ok()) return false;
  // Set before the lookup, so the caller also learns an unknown id or 0; it stays untouched when
  // the id cannot be read.
  if (type_id != nullptr) *type_id = id;
  const std::string prefix = label.empty() ? std::string() : std::string(label) + ": ";
  // A null object is just its two id bytes, so the next item can still be located and the walk
  // goes on.
  if (id == 0) {
    Line(prefix + "none (type 0)");
    return true;
  }
  const DumpTable::Entry* entry = table_.Find(id);
  if (entry == nullptr) {
    Open(prefix + "type " + std::to_string(id) + ", unknown to vantres; bytes " +
         std::to_string(start) + " to " + std::to_string(end_) + " of the record:");
    HexDump(in);
    Close();
    // Never reset: later Object calls on this context return at once, while the stream itself
    // stays ok.
    lost_ = true;
    return false;
  }
  Open(prefix + entry->name + " (type " + std::to_string(id) + ")");
  // Counted apart from depth_, which also grows with headings that dump functions open themselves.
  // The label goes on the stack for the same span, so that PeerReference can name the object.
  ++nesting_;
  labels_.emplace_back(label);
  entry->function(in, *this);
  labels_.pop_back();
  --nesting_;
  Close();
  // The nested function returns nothing, so a loss deeper down is passed on through lost_, and
  // each enclosing collection stops too.
  return in.ok() && !lost_;
}

DumpTable& DumpTable::Default() {
  static DumpTable table;
  // A fresh table cannot hold the built-in entries yet, so this cannot fail.
  static const bool filled =
      AddBuiltInDumps(table).ok() && AddViewDumps(table).ok() && AddRecordDumps(table).ok();
  (void)filled;
  return table;
}

streams::Status DumpTable::Add(std::uint16_t id, std::string_view name, Function function) {
  if (id == 0 || !function) {
    return streams::Status::InvalidArgument("a dump function needs a type id other than 0");
  }
  if (entries_.count(id) != 0) {
    return streams::Status::DuplicateType("type " + std::to_string(id) +
                                          " has a dump function already");
  }
  // Map nodes do not move, so pointers that Find gave out survive later additions.
  entries_.emplace(id, Entry{std::string(name), std::move(function)});
  return streams::Status::Ok();
}

const DumpTable::Entry* DumpTable::Find(std::uint16_t id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

int CollectionHead(streams::Stream& in, DumpContext& dump) {
  const int count = in.ReadI16();
  const int limit = in.ReadI16();
  const int delta = in.ReadI16();
  if (!in.ok()) return -1;
  // Printed before the count is judged, so a damaged head is still shown. The count is signed:
  // stored bytes FF FF read as -1 and are refused.
  dump.Line("count " + std::to_string(count) + ", limit " + std::to_string(limit) + ", delta " +
            std::to_string(delta));
  if (count < 0) {
    in.SetError(streams::Status::BadLength("collection count " + std::to_string(count)));
    return -1;
  }
  return count;
}

namespace {

void Duplicates(streams::Stream& in, DumpContext& dump) {
  const int duplicates = in.ReadU8();
  if (in.ok()) dump.Field("duplicates", duplicates);
}

void DumpCollection(streams::Stream& in, DumpContext& dump) {
  const int count = CollectionHead(in, dump);
  for (int i = 0; i < count; ++i) {
    if (!dump.Object(in, "[" + std::to_string(i) + "]")) {
      // Only an unknown type gets this line, since a stream failure is reported through the
      // status. Stopping at item 1 of 5 leaves 5 - 1 - 1 = 3 items.
      if (in.ok() && i + 1 < count) {
        dump.Line("(" + std::to_string(count - i - 1) +
                  " more items cannot be located after an object of unknown type)");
      }
      return;
    }
  }
}

// The string collections differ only in how an item's length is stored.
template <std::string (streams::Stream::*ReadItem)()>
void DumpStrings(streams::Stream& in, DumpContext& dump) {
  // A refused head gives -1, which skips both the loop and the duplicates byte.
  const int count = CollectionHead(in, dump);
  for (int i = 0; i < count && in.ok(); ++i) {
    const std::string item = (in.*ReadItem)();
    if (in.ok()) dump.Line("[" + std::to_string(i) + "] " + QuoteText(item));
  }
  if (count >= 0) Duplicates(in, dump);
}

void DumpStringList(streams::Stream& in, DumpContext& dump) {
  const std::uint16_t block_size = in.ReadU16();
  // The strings come before the index that numbers them, so the block is held until the records
  // are read.
  const std::string block = in.ReadBytes(block_size);
  const std::uint16_t records = in.ReadU16();
  if (!in.ok()) return;
  dump.Line("string block " + std::to_string(block_size) + " bytes, " + std::to_string(records) +
            " index records");
  for (int r = 0; r < records; ++r) {
    const int key = in.ReadU16();
    const int count = in.ReadU16();
    const int offset = in.ReadU16();
    // Also ends the loop after a record whose strings failed, since that failure was put on `in`.
    if (!in.ok()) return;
    // Key 10 with count 3 shows as 10..12.
    dump.Open("record " + std::to_string(r) + ": numbers " + std::to_string(key) + ".." +
              std::to_string(key + count - 1) + " from block offset " + std::to_string(offset));
    // Each record gets its own stream over the block, so it starts from its own offset. Errors in
    // it are local and must be copied to `in` to be reported.
    streams::MemoryStream strings(streams::Borrowed{block});
    // An offset equal to the block size passes here; if the record has strings, the first read
    // then fails below.
    if (offset > block_size) {
      in.SetError(streams::Status::BadLength("index record " + std::to_string(r) + " offset " +
                                             std::to_string(offset) + " beyond the block of " +
                                             std::to_string(block_size) + " bytes"));
    } else {
      strings.Seek(offset);
    }
    for (int i = 0; i < count && in.ok(); ++i) {
      const std::string text = strings.ReadPString();
      if (!strings.ok()) {
        in.SetError(streams::Status::BadLength("string " + std::to_string(key + i) +
                                               " runs past the block of " +
                                               std::to_string(block_size) + " bytes"));
        break;
      }
      dump.Line(std::to_string(key + i) + ": " + QuoteText(text));
    }
    dump.Close();
  }
}

}  // namespace

void DumpStringCollectionFields(streams::Stream& in, DumpContext& dump) {
  // The template is local to this file; this instance is what other dump code can call.
  DumpStrings<&streams::Stream::ReadPString>(in, dump);
}

streams::Status AddBuiltInDumps(DumpTable& table) {
  struct Builtin {
    std::uint16_t id;
    std::string_view name;
    DumpTable::Function function;
  };
  const Builtin builtins[] = {
      {50, "collection", DumpCollection},
      {51, "string collection", DumpStringCollectionFields},
      {52, "string list", DumpStringList},
      {69, "collection of long strings", DumpStrings<&streams::Stream::ReadLongString>},
  };
  for (const Builtin& b : builtins) {
    streams::Status status = table.Add(b.id, b.name, b.function);
    if (!status.ok()) return status;
  }
  return streams::Status::Ok();
}

streams::Status DumpRecord(streams::Stream& in, std::uint64_t end, std::string_view label,
                           const DumpTable& table, std::ostream& out) {
  DumpContext dump(out, table, end);
  (void)dump.Object(in, label);
  // Leftover bytes are noted, not treated as damage: an object ending at 36 in a record of 40
  // gives 4. After an unknown type the hex dump has already shown them.
  if (in.ok() && in.Position() < end && in.Position() < in.Size() && !dump.lost()) {
    dump.Line("(" + std::to_string(end - in.Position()) + " bytes after the object)");
  }
  return in.status();
}

}  // namespace vantres

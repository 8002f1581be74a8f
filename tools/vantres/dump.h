// `vantres dump`: stored objects as a readable tree, one type at a time.
//
// The dumper reads the stored fields themselves, not a loaded object, so it shows what a file
// really holds (limits, deltas, index records) and can show the readable part of a damaged one.
// Each type id has a dump function in a DumpTable; DumpTable::Default() holds the collections and
// string lists, and other layers add their types (views, menus, dialogs) with Add at start-up:
//
//   DumpTable::Default().Add(12, "button", [](streams::Stream& in, DumpContext& dump) {
//     DumpViewFields(in, dump);                 // a shared helper of theirs
//     dump.Text("title", in.ReadPString());
//     dump.Field("command", in.ReadU16());
//     ...
//   });
//
// An object of a type the table lacks is shown as a hex dump of the bytes up to the end of the
// record that holds it; the dump of an enclosing collection stops there, since nothing tells
// where such an object ends.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"

namespace vantres {

class DumpTable;

// Where a dump function writes, and how it dumps the objects nested in its own.
class DumpContext {
 public:
  // Borrows all three. Bytes after `end` do not belong to the dumped record.
  DumpContext(std::ostream& out, const DumpTable& table, std::uint64_t end);

  // One line of the tree at the current depth; `utf8` is already readable text.
  void Line(std::string_view utf8);
  // "name: value" lines.
  void Field(std::string_view name, std::int64_t value);
  // "name: 0x00FF": masks and key codes, `digits` hexadecimal digits.
  void Hex(std::string_view name, std::uint32_t value, int digits);
  // "name: "text"", the code page 866 text quoted as in a script.
  void Text(std::string_view name, std::string_view cp866);
  // Lines written between Open and Close are indented one step under `heading`.
  void Open(std::string_view heading);
  void Close();

  // Dumps one object record at the stream's position (type id, then fields), under `label`
  // (e.g. "[2]"). Returns false when the rest of the enclosing record cannot be located: an
  // unknown type (its bytes were hex dumped up to the end), a stream failure, or nesting beyond
  // the stream's own limit. The stream keeps any failure in its status. *type_id, when given,
  // receives the object's type id.
  bool Object(streams::Stream& in, std::string_view label, std::uint16_t* type_id = nullptr);

  // References between the subviews of a group, checked as the framework's loader checks them,
  // so that the dump fails on the bytes the program refuses. Between BeginGroup and EndGroup the
  // peer references the group's subviews store (a label's link, a list's scroll bars) are
  // collected; EndGroup fails the stream for one past the `count` subviews read. A peer
  // reference outside any group is not checked: the loader ignores it there too.
  void BeginGroup();
  void EndGroup(streams::Stream& in, int count);
  void PeerReference(std::string_view field, int k);
  // A group's reference to one of its own `count` subviews (current, frame, ...): fails the
  // stream when k lies past them. Returns whether the stream is still ok.
  bool SubviewReference(streams::Stream& in, std::string_view field, int k, int count);

  // The bytes from the position to the end of the record as hex lines, then the position is there.
  void HexDump(streams::Stream& in);

  std::uint64_t end() const { return end_; }
  // Whether an object of unknown type was met, so nothing after it can be located.
  bool lost() const { return lost_; }

 private:
  struct PendingReference {
    std::string where;  // "[2] link"
    int k;
  };
  struct GroupFrame {
    std::size_t labels;  // labels_.size() when the group began
    std::vector<PendingReference> references;
  };

  std::ostream& out_;
  const DumpTable& table_;
  std::uint64_t end_;
  int depth_ = 0;
  int nesting_ = 0;
  bool lost_ = false;
  std::vector<std::string> labels_;  // of the objects being dumped, outermost first
  std::vector<GroupFrame> groups_;   // innermost last
};

// Type id -> how to dump the fields of that type.
class DumpTable {
 public:
  // Reads the fields of one object (its type id already read) and writes them through the
  // context. Failures stay in the stream's status; the caller reports them.
  using Function = std::function<void(streams::Stream& in, DumpContext& dump)>;

  DumpTable() = default;
  DumpTable(const DumpTable&) = delete;
  DumpTable& operator=(const DumpTable&) = delete;

  // The table `vantres dump` uses: the built-in types below, and whatever others added.
  static DumpTable& Default();

  // Fails with DuplicateType when `id` has a function already (the first stays), with
  // InvalidArgument for id 0 or an empty function.
  streams::Status Add(std::uint16_t id, std::string_view name, Function function);

  struct Entry {
    std::string name;
    Function function;
  };
  // nullptr for an id without a function. Valid until the table is destroyed.
  const Entry* Find(std::uint16_t id) const;

 private:
  std::map<std::uint16_t, Entry> entries_;
};

// Adds the framework's collections and string lists: plain collection (50), string collection
// (51), string list (52), and the collection of 16-bit-length strings (69) that classic files
// may hold inside a plain collection.
streams::Status AddBuiltInDumps(DumpTable& table);

// count, limit, delta: the head every classic collection stores, as one line. Returns the count,
// or -1 after failing the stream for a count that no collection can hold.
int CollectionHead(streams::Stream& in, DumpContext& dump);

// The fields of a string collection (51) after its type id: count, limit, delta, the strings,
// the duplicates byte. Clusters store their items this way without a type id.
void DumpStringCollectionFields(streams::Stream& in, DumpContext& dump);

// Dumps the record at the stream's position, bounded by `end`, under `label`. Returns the
// stream's status (ok also when an unknown type was hex dumped).
streams::Status DumpRecord(streams::Stream& in, std::uint64_t end, std::string_view label,
                           const DumpTable& table, std::ostream& out);

}  // namespace vantres

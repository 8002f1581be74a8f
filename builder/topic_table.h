// The topics as the builder edits them: entry n of "NameCol.col" (the menu text, "~" around the
// hot key) and entry n of "FileCol.col" (the file string) belong to topic n, which the menu
// issues as command 10000 + n and whose cards carry Topic n.
//
// Numbers never move: cards name their topic by number. A removed topic leaves its two entries
// empty (an empty entry is no topic; the menu builder makes no item for it) unless it was the
// last one, and a new topic takes a free number, an empty entry or one past the end (the
// entries between are left empty). Both files always get the same number of entries.
//
// Writing replaces each file whole, through a temporary file that is synced and renamed over it,
// so a kill leaves either file old or new, never cut. "FileCol.col" goes first: a topic counts
// only when both files hold it, and the menu is made from "NameCol.col", so a kill between the
// two renames leaves at most a file string that no topic uses yet.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/collection_header.h"
#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace builder {

// The highest topic number: its command 10000 + n is the last of the topic commands.
inline constexpr int kMaxTopic = 10000;
// The longest topic name the builder takes (the menu text without its "~" marks).
inline constexpr std::size_t kTopicNameMax = 60;
// A stored entry is a pstring.
inline constexpr std::size_t kEntryMax = 255;

class TopicTable {
 public:
  // Reads both files of `directory` (found under another letter case too). A missing file is an
  // empty list. A file that cannot be read, or holds anything but a string collection, fails:
  // editing would replace what it holds by nothing.
  static streams::Status Read(const std::filesystem::path& directory,
                              const streams::TypeRegistry& registry, TopicTable* out);

  // Entries (the longer file's count; the shorter one reads as empty entries past its end).
  int size() const { return static_cast<int>(names_.size()); }
  // Topic n has a menu text.
  bool Exists(int n) const;
  // The topics in number order.
  std::vector<int> Numbers() const;
  // REQUIRES: 0 <= n < size().
  const std::string& MenuText(int n) const { return names_[static_cast<std::size_t>(n)]; }
  const std::string& FileString(int n) const { return files_[static_cast<std::size_t>(n)]; }
  // The menu text without its "~" marks.
  std::string Name(int n) const;
  // The lowest number no topic has.
  int FreeNumber() const;
  // Topic n whose name folds (model::FoldForSearch, "~" marks left out) to the same text as
  // `name`, or -1.
  int FindByName(std::string_view name) const;

  // The edits (texts in code page 866). Each returns what is wrong, as a message for the user
  // (code page 866), and changes nothing then; an empty string when done.
  //  - Add: n in 0..kMaxTopic and free; a name of 1 to kTopicNameMax characters (blanks around it
  //    dropped) that no other topic has. A name without "~" gets its first character marked as
  //    the hot key. An empty file string is left empty.
  std::string Add(int n, std::string_view name, std::string_view file_string);
  //  - Rename: topic n exists; the name as for Add; the file string is kept.
  std::string Rename(int n, std::string_view name);
  //  - Remove: topic n exists. Whether it holds cards is the caller's question.
  std::string Remove(int n);

  // Writes both files into `directory`, FileCol.col first (see above). A failure leaves the
  // file it was writing as it was.
  streams::Status Write(const std::filesystem::path& directory) const;

 private:
  // The menu text for a typed name, or a message.
  std::string MenuTextFor(std::string_view name, int except, std::string* menu_text) const;
  void TrimEmptyTail();

  std::vector<std::string> names_;
  std::vector<std::string> files_;
  // The stored heads of the two collections, kept (their limits grown to fit) when written.
  streams::CollectionCapacity name_capacity_{0, 8};
  streams::CollectionCapacity file_capacity_{0, 8};
  bool name_duplicates_ = false;
  bool file_duplicates_ = false;
};

// Writes `bytes` as the whole file `path`: into a temporary file beside it, synced, then renamed
// over it. A failure removes the temporary file and leaves `path` as it was.
streams::Status ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace builder

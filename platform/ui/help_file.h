// The help file: topics of help text, one per help context, with cross references between them,
// read by the help window (help_window.h) and written by the help compiler.
//
// Layout (all integers little-endian):
//
//   0   "FBHF"
//   4   file size - 8                  (4)
//   8   offset of the index record     (4)
//   12  topic records, each:
//         record id 10000              (2)
//         paragraph count              (2)   each: size (2), wrap (1: 0 or 1), text[size]
//         cross-reference count        (2)   each: topic (2), offset (2), length (1)
//       index record:
//         record id 10001              (2)
//         count                        (2)
//         count x topic position       (4)   file offset of a topic record, -1 = none
//
// Entry c of the index is the topic of help context c. A cross reference names its target by
// help context; its offset and length select the bytes of the topic's text it covers, where the
// text is the paragraphs' texts one after another. Inside a paragraph, byte 10 (or 13, 13 10)
// ends a line; a wrapped paragraph's lines are reflowed to the width of the view, the others
// are shown as they are.
//
// The two record ids are the help file's own: these records are read here alone and never go
// through the stream type registry, so 10000 does not clash with the registered type 10000.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"
#include "platform/streams/stream.h"

namespace ui {

inline constexpr std::string_view kHelpFileSignature = "FBHF";
inline constexpr std::uint32_t kHelpHeaderSize = 12;
inline constexpr std::uint16_t kHelpTopicRecordId = 10000;
inline constexpr std::uint16_t kHelpIndexRecordId = 10001;
inline constexpr std::int32_t kHelpNoTopic = -1;
// The index count is 16 bits, so context 65535 can have no entry.
inline constexpr std::uint16_t kHelpMaxContext = 65534;

// What the help window shows for a context the file has no topic for.
inline constexpr std::string_view kNoHelpText = "No help available in this context.";

struct HelpParagraph {
  std::string text;  // code page 866
  bool wrap = false;
  friend bool operator==(const HelpParagraph&, const HelpParagraph&) = default;
};

struct HelpCrossRef {
  std::uint16_t topic = 0;   // the help context it leads to
  std::uint16_t offset = 0;  // into the topic's text
  std::uint8_t length = 0;
  friend bool operator==(const HelpCrossRef&, const HelpCrossRef&) = default;
};

struct HelpTopic {
  std::vector<HelpParagraph> paragraphs;
  std::vector<HelpCrossRef> cross_refs;  // in the order Tab visits them

  // The paragraphs' texts one after another: what cross-reference offsets count in.
  std::string Text() const;
  friend bool operator==(const HelpTopic&, const HelpTopic&) = default;
};

// Whether a topic fits the stored layout: paragraphs of at most 65535 bytes, every cross
// reference inside the text and not empty. BadLength or Corrupt names the first offender.
streams::Status CheckHelpTopic(const HelpTopic& topic);

// A one-paragraph topic of unwrapped text, for messages shown in place of a topic.
HelpTopic MessageTopic(std::string_view text);

// Reads a help file. The header and the index are read and checked when it is opened; topics
// are read on demand, so the stream stays open for as long as the HelpFile lives.
class HelpFile {
 public:
  // Takes the stream and reads its header and index. On failure *out is null and the status says
  // what is wrong (Truncated, Corrupt, BadLength, or the stream's own failure).
  static streams::Status Open(std::unique_ptr<streams::Stream> stream,
                              std::unique_ptr<HelpFile>* out);
  // Opens the file at `path` read-only; IoError when it cannot be opened.
  static streams::Status OpenFile(const std::string& path, std::unique_ptr<HelpFile>* out);

  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  // Entries of the index: contexts 0 .. index_size() - 1 may have topics.
  std::size_t index_size() const { return positions_.size(); }
  bool HasTopic(std::uint16_t context) const;

  // Reads the topic of `context` into *out. NotFound when the index has none; Truncated,
  // BadLength or Corrupt when its record is damaged (*out is then unspecified).
  streams::Status ReadTopic(std::uint16_t context, HelpTopic* out);
  // What a help window shows for `context`: its topic, kNoHelpText when there is none, or a
  // message naming the damage when its record cannot be read.
  HelpTopic GetTopic(std::uint16_t context);

 private:
  HelpFile(std::unique_ptr<streams::Stream> stream, std::vector<std::int32_t> positions)
      : stream_(std::move(stream)), positions_(std::move(positions)) {}

  std::unique_ptr<streams::Stream> stream_;
  // Per context: a checked file offset of a topic record (inside the file), or kHelpNoTopic.
  std::vector<std::int32_t> positions_;
};

// Builds a help file: topics by context, written in context order with the index after them.
class HelpFileWriter {
 public:
  // InvalidArgument when context is above kHelpMaxContext or already has a topic; the status of
  // CheckHelpTopic when the topic does not fit the layout. Nothing is added on failure.
  streams::Status AddTopic(std::uint16_t context, HelpTopic topic);
  const std::map<std::uint16_t, HelpTopic>& topics() const { return topics_; }

  // The whole file. LimitExceeded when it would pass the 32-bit offsets (it never does for
  // topics that fit in memory, but the check keeps the header honest).
  streams::Status Build(std::string* out) const;
  // Writes the whole file at the stream's position; returns the stream's status.
  streams::Status WriteTo(streams::Stream& stream) const;

 private:
  std::map<std::uint16_t, HelpTopic> topics_;
};

}  // namespace ui

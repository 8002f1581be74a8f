/*
 * Reads and writes a binary help file: a header, topic records, and an index from context numbers
 * to topic offsets. HelpFile::Open checks the header and the index and keeps the stream; ReadTopic
 * then seeks to a stored offset whenever a topic is wanted. HelpFileWriter collects topics, and
 * Build lays them out in memory and fills in the header once the sizes are known. Both sides use
 * CheckHelpTopic, so AddTopic accepts topics under the same limits that ReadTopic enforces.
 * Failures travel as Status values until GetTopic turns them into a topic that can be shown.
 */
#include "platform/ui/help_file.h"

#include <limits>
#include <utility>

#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"

namespace ui {

namespace {

using streams::Status;
using streams::StatusCode;

// Smallest stored sizes, used to refuse counts that the remaining bytes cannot hold before
// anything is allocated for them.
constexpr std::uint64_t kMinTopicRecord = 6;  // id, paragraph count, cross-reference count
// Two bytes of text size and one of wrap flag; the text after them may be empty.
constexpr std::uint64_t kParagraphHead = 3;
// Two bytes each for topic and offset, one for the length.
constexpr std::uint64_t kCrossRefSize = 5;
// The index stores offsets as signed 32-bit numbers, which limits the file to 2147483647 bytes.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();

std::string Num(std::uint64_t n) { return std::to_string(n); }

// The same failure with `prefix` in front of its message, so that a reader's error names the
// topic it was reading. An I/O error keeps its own message, which names the file already.
Status Prefixed(const Status& status, const std::string& prefix) {
  const std::string message = prefix + status.message();
  switch (status.code()) {
    case StatusCode::kTruncated:
      return Status::Truncated(message);
    case StatusCode::kBadLength:
      return Status::BadLength(message);
    case StatusCode::kCorrupt:
      return Status::Corrupt(message);
    case StatusCode::kNotFound:
      return Status::NotFound(message);
    // Codes without a case come back unchanged, so a newly used code gets no prefix until it is
    // listed above.
    default:
      return status;
  }
}

}  // namespace

// The paragraphs are joined with nothing between them; cross-reference offsets count bytes in this
// joined text.
std::string HelpTopic::Text() const {
  std::string text;
  for (const HelpParagraph& p : paragraphs) text += p.text;
  return text;
}

// The limits come from the stored fields: counts and paragraph sizes are written as 16-bit
// numbers, and Build's casts would turn 65536 into 0.
Status CheckHelpTopic(const HelpTopic& topic) {
  constexpr std::size_t kMax16 = std::numeric_limits<std::uint16_t>::max();
  if (topic.paragraphs.size() > kMax16) return Status::BadLength("more than 65535 paragraphs");
  if (topic.cross_refs.size() > kMax16) {
    return Status::BadLength("more than 65535 cross references");
  }
  std::size_t text_size = 0;
  for (std::size_t i = 0; i < topic.paragraphs.size(); ++i) {
    const std::size_t size = topic.paragraphs[i].text.size();
    if (size > kMax16) {
      return Status::BadLength("paragraph " + Num(i + 1) + " has " + Num(size) +
                               " bytes, more than 65535");
    }
    text_size += size;
  }
  for (std::size_t i = 0; i < topic.cross_refs.size(); ++i) {
    const HelpCrossRef& ref = topic.cross_refs[i];
    // In 20 bytes of text, offset 15 with length 5 ends at 20 and is accepted, while length 6 ends
    // at 21 and is refused. The sum is made in size_t, so it cannot wrap at 16 bits.
    if (ref.length == 0 || std::size_t{ref.offset} + ref.length > text_size) {
      return Status::Corrupt("cross reference " + Num(i + 1) + " (bytes " + Num(ref.offset) +
                             " to " + Num(std::size_t{ref.offset} + ref.length) +
                             ") is not inside the topic's " + Num(text_size) + " bytes of text");
    }
  }
  return Status::Ok();
}

HelpTopic MessageTopic(std::string_view text) {
  HelpTopic topic;
  topic.paragraphs.push_back({std::string(text), false});
  return topic;
}

// --- HelpFile ---------------------------------------------------------------------------------

Status HelpFile::Open(std::unique_ptr<streams::Stream> stream, std::unique_ptr<HelpFile>* out) {
  // Emptied first and filled only as the last step, so a failure leaves *out null. The stream
  // belongs to this call from the start and is destroyed if opening fails.
  out->reset();
  if (stream == nullptr) return Status::InvalidArgument("no stream for the help file");
  streams::Stream& in = *stream;
  if (!in.ok()) return in.status();
  const std::uint64_t size = in.Size();
  if (size < kHelpHeaderSize) {
    return Status::Truncated("help file of " + Num(size) + " bytes has no complete header");
  }
  if (size > kMaxFileSize) return Status::Corrupt("help file of " + Num(size) + " bytes");
  in.Seek(0);
  const std::string signature = in.ReadBytes(kHelpFileSignature.size());
  const std::uint32_t stored_size = in.ReadU32();
  const std::uint32_t index_offset = in.ReadU32();
  if (!in.ok()) return in.status();
  if (signature != kHelpFileSignature) return Status::Corrupt("not a help file (no \"FBHF\")");
  // The stored size leaves out the signature and the size field itself, 8 bytes together. A
  // 100-byte file must store 92: 93 is reported as truncated, 91 as having a byte too many. The
  // sum is 64-bit so that a huge stored size cannot wrap and pass.
  if (std::uint64_t{stored_size} + 8 > size) {
    return Status::Truncated("help file holds " + Num(size) + " bytes of the " +
                             Num(std::uint64_t{stored_size} + 8) + " its header gives");
  }
  if (std::uint64_t{stored_size} + 8 < size) {
    return Status::Corrupt("help file has " + Num(size - stored_size - 8) +
                           " bytes past the end its header gives");
  }
  // The 4 bytes are the index record's id and entry count, which must lie inside the file before
  // they are read.
  if (index_offset < kHelpHeaderSize || std::uint64_t{index_offset} + 4 > size) {
    return Status::Corrupt("help index offset " + Num(index_offset) + " is outside the file");
  }
  in.Seek(index_offset);
  if (in.ReadU16() != kHelpIndexRecordId) {
    return Status::Corrupt("no help index record at offset " + Num(index_offset));
  }
  const std::uint16_t count = in.ReadU16();
  // Tested before the vector is allocated: 500 entries need 2000 remaining bytes.
  if (std::uint64_t{count} * 4 > in.Remaining()) {
    return Status::BadLength("help index of " + Num(count) + " entries in " + Num(in.Remaining()) +
                             " bytes");
  }
  std::vector<std::int32_t> positions(count);
  for (std::uint16_t c = 0; c < count; ++c) {
    const std::int32_t position = in.ReadI32();
    // A topic must start past the header and leave room for the smallest record, so in a 100-byte
    // file 94 is the last accepted offset. The signed comparison comes first, so a negative offset
    // is refused before the cast could make it a large positive one.
    const bool inside = position >= static_cast<std::int32_t>(kHelpHeaderSize) &&
                        static_cast<std::uint64_t>(position) + kMinTopicRecord <= size;
    if (position != kHelpNoTopic && !inside) {
      return Status::Corrupt("help topic of context " + Num(c) + " at offset " +
                             std::to_string(position) + " is outside the file");
    }
    positions[c] = position;
  }
  if (!in.ok()) return in.status();
  out->reset(new HelpFile(std::move(stream), std::move(positions)));
  return Status::Ok();
}

Status HelpFile::OpenFile(const std::string& path, std::unique_ptr<HelpFile>* out) {
  out->reset();
  auto file = std::make_unique<streams::FileStream>(path, streams::FileMode::kRead);
  if (!file->ok()) return file->status();
  Status status = Open(std::move(file), out);
  // Open sees only a stream, so the path is added to its messages here.
  if (!status.ok() && status.code() != StatusCode::kIoError) {
    return Prefixed(status, path + ": ");
  }
  return status;
}

bool HelpFile::HasTopic(std::uint16_t context) const {
  // The bounds test has to come first. Contexts past the end of the index and gaps within it both
  // count as having no topic.
  return context < positions_.size() && positions_[context] != kHelpNoTopic;
}

// Moves the position of the stream that all topics share, so reads must not overlap. *out is
// filled along the way and may hold part of a topic after a failure.
Status HelpFile::ReadTopic(std::uint16_t context, HelpTopic* out) {
  *out = HelpTopic();
  if (!HasTopic(context)) return Status::NotFound("no help topic for context " + Num(context));
  const std::string where = "help topic " + Num(context) + ": ";
  streams::Stream& in = *stream_;
  // An earlier damaged topic leaves its failure in the stream; each topic is read on its own.
  in.ClearError();
  const auto position = static_cast<std::uint64_t>(positions_[context]);
  in.Seek(position);
  if (in.ReadU16() != kHelpTopicRecordId) {
    // A failed read is reported as such before the id is blamed.
    if (!in.ok()) return Prefixed(in.status(), where);
    return Status::Corrupt(where + "no topic record at offset " + Num(position));
  }
  const std::uint16_t paragraph_count = in.ReadU16();
  // Each paragraph needs at least its head, so a count of 1000 with fewer than 3000 bytes left is
  // refused before the resize.
  if (paragraph_count * kParagraphHead > in.Remaining()) {
    return Status::BadLength(where + Num(paragraph_count) + " paragraphs in " +
                             Num(in.Remaining()) + " bytes");
  }
  out->paragraphs.resize(paragraph_count);
  for (HelpParagraph& paragraph : out->paragraphs) {
    const std::uint16_t size = in.ReadU16();
    const std::uint8_t wrap = in.ReadU8();
    if (wrap > 1) {
      return Status::Corrupt(where + "wrap flag " + Num(wrap) + " is neither 0 nor 1");
    }
    paragraph.wrap = wrap == 1;
    paragraph.text = in.ReadBytes(size);
    // Tested for each paragraph, so that a failure stops the loop before another head is taken
    // from the stream.
    if (!in.ok()) return Prefixed(in.status(), where);
  }
  const std::uint16_t ref_count = in.ReadU16();
  if (ref_count * kCrossRefSize > in.Remaining()) {
    return Status::BadLength(where + Num(ref_count) + " cross references in " +
                             Num(in.Remaining()) + " bytes");
  }
  out->cross_refs.resize(ref_count);
  for (HelpCrossRef& ref : out->cross_refs) {
    ref.topic = in.ReadU16();
    ref.offset = in.ReadU16();
    ref.length = in.ReadU8();
  }
  // The reference fields are only stored in the loop, not acted on, so one test after it is
  // enough.
  if (!in.ok()) return Prefixed(in.status(), where);
  // The references can be compared with the text only now that all paragraphs are read.
  Status checked = CheckHelpTopic(*out);
  return checked.ok() ? checked : Prefixed(checked, where);
}

// The caller gets a topic to display in each case: a missing one gives the standard text, any
// other failure a message with the details.
HelpTopic HelpFile::GetTopic(std::uint16_t context) {
  HelpTopic topic;
  const Status status = ReadTopic(context, &topic);
  if (status.ok()) return topic;
  if (status.code() == StatusCode::kNotFound) return MessageTopic(kNoHelpText);
  return MessageTopic("The help file is damaged: " + status.ToString());
}

// --- HelpFileWriter ---------------------------------------------------------------------------

Status HelpFileWriter::AddTopic(std::uint16_t context, HelpTopic topic) {
  if (context > kHelpMaxContext) {
    return Status::InvalidArgument("help context " + Num(context) + " is above " +
                                   Num(kHelpMaxContext));
  }
  // A second topic for the same context is refused and the first one stays.
  if (topics_.contains(context)) {
    return Status::InvalidArgument("help context " + Num(context) + " has a topic already");
  }
  // Checked before it is stored, because Build narrows counts and sizes to 16 bits without looking
  // again.
  Status checked = CheckHelpTopic(topic);
  if (!checked.ok()) return checked;
  topics_.emplace(context, std::move(topic));
  return Status::Ok();
}

Status HelpFileWriter::Build(std::string* out) const {
  out->clear();
  streams::MemoryStream s;
  s.WriteBytes(kHelpFileSignature);
  s.WriteU32(0);  // size and index offset, filled in below
  s.WriteU32(0);
  // The index has a slot for each context up to the highest one used. Topics for 2 and 5 give 6
  // slots, with 0, 1, 3 and 4 left at kHelpNoTopic.
  const std::size_t count = topics_.empty() ? 0 : std::size_t{topics_.rbegin()->first} + 1;
  std::vector<std::int32_t> positions(count, kHelpNoTopic);
  for (const auto& [context, topic] : topics_) {
    // Must come before the cast to a signed 32-bit offset. It looks only at where a topic starts;
    // the test after the index covers the end of the last topic and the index itself.
    if (s.Position() > kMaxFileSize) return Status::LimitExceeded("help file past 2 GB");
    positions[context] = static_cast<std::int32_t>(s.Position());
    s.WriteU16(kHelpTopicRecordId);
    s.WriteU16(static_cast<std::uint16_t>(topic.paragraphs.size()));
    for (const HelpParagraph& p : topic.paragraphs) {
      s.WriteU16(static_cast<std::uint16_t>(p.text.size()));
      s.WriteU8(p.wrap ? 1 : 0);
      s.WriteBytes(p.text);
    }
    s.WriteU16(static_cast<std::uint16_t>(topic.cross_refs.size()));
    for (const HelpCrossRef& ref : topic.cross_refs) {
      s.WriteU16(ref.topic);
      s.WriteU16(ref.offset);
      s.WriteU8(ref.length);
    }
  }
  const std::uint64_t index_offset = s.Position();
  s.WriteU16(kHelpIndexRecordId);
  // The highest context must stay below 65535, since 65535 + 1 would be stored as 0 here.
  s.WriteU16(static_cast<std::uint16_t>(count));
  for (std::int32_t position : positions) s.WriteI32(position);
  if (s.Size() > kMaxFileSize) return Status::LimitExceeded("help file past 2 GB");
  // Goes back to just past the signature, where the two writes fill in the size and the index
  // offset. With no topics the file has 12 header bytes and 4 index bytes, so it stores size 8 and
  // index offset 12.
  s.Seek(4);
  s.WriteU32(static_cast<std::uint32_t>(s.Size() - 8));
  s.WriteU32(static_cast<std::uint32_t>(index_offset));
  if (!s.ok()) return s.status();
  *out = s.TakeData();
  return Status::Ok();
}

// The file is built in memory first, so a failed build writes nothing. Offsets count from the
// first byte written, and HelpFile::Open seeks from 0, so the stream should stand at its start.
Status HelpFileWriter::WriteTo(streams::Stream& stream) const {
  std::string bytes;
  Status built = Build(&bytes);
  if (!built.ok()) return built;
  stream.WriteBytes(bytes);
  return stream.status();
}

}  // namespace ui

// Help files made byte by byte, independently of the writer, so that the reader's tests do not
// take the writer's word for the layout; and a help file opened over such bytes in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/streams/memory_stream.h"
#include "platform/ui/help_file.h"

namespace ui::testing {

inline std::string U8(unsigned v) { return std::string(1, static_cast<char>(v & 0xFF)); }
inline std::string U16(unsigned v) { return U8(v) + U8(v >> 8); }
inline std::string U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

inline std::string Paragraph(std::string_view text, unsigned wrap) {
  return U16(static_cast<unsigned>(text.size())) + U8(wrap) + std::string(text);
}
inline std::string Ref(unsigned topic, unsigned offset, unsigned length) {
  return U16(topic) + U16(offset) + U8(length);
}

// A topic record from stored paragraphs and references (Paragraph, Ref), which may be damaged.
inline std::string TopicRecord(const std::vector<std::string>& paragraphs,
                               const std::vector<std::string>& refs) {
  std::string record = U16(10000) + U16(static_cast<unsigned>(paragraphs.size()));
  for (const std::string& p : paragraphs) record += p;
  record += U16(static_cast<unsigned>(refs.size()));
  for (const std::string& r : refs) record += r;
  return record;
}

struct ImageTopic {
  unsigned context;
  std::string record;
};

// "FBHF", the size, the index offset, the records in the order given, then the index with
// `index_count` entries (the contexts not given are -1).
inline std::string HelpImage(const std::vector<ImageTopic>& topics, unsigned index_count) {
  std::string body;
  std::vector<std::int64_t> positions(index_count, -1);
  for (const ImageTopic& t : topics) {
    if (t.context < index_count) positions[t.context] = 12 + static_cast<std::int64_t>(body.size());
    body += t.record;
  }
  const std::uint32_t index_offset = 12 + static_cast<std::uint32_t>(body.size());
  std::string index = U16(10001) + U16(index_count);
  for (std::int64_t p : positions) index += U32(static_cast<std::uint32_t>(p));
  const std::uint32_t size = index_offset + static_cast<std::uint32_t>(index.size());
  return "FBHF" + U32(size - 8) + U32(index_offset) + body + index;
}

// Opens a help file over a copy of `bytes`.
inline streams::Status OpenImage(std::string bytes, std::unique_ptr<HelpFile>* out) {
  return HelpFile::Open(std::make_unique<streams::MemoryStream>(std::move(bytes)), out);
}

inline std::unique_ptr<HelpFile> MustOpen(std::string bytes) {
  std::unique_ptr<HelpFile> file;
  const streams::Status status = OpenImage(std::move(bytes), &file);
  EXPECT_TRUE(status.ok()) << status.ToString();
  return file;
}

}  // namespace ui::testing

/*
 * Checks how help files are read, written and refused when damaged. The reader starts from bytes
 * built by hand in SampleImage and must return the topic in SampleTopic2; the writer must produce
 * those same bytes, so neither side is tested only against the other. The damage tests change a
 * copy of the good image or one topic record and expect a particular status. Opening checks the
 * header and the index, while a topic's record is checked when it is read, so damage of the first
 * kind yields no file and damage of the second kind spoils one topic only.
 */
#include "platform/ui/help_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/memory_stream.h"
#include "tests/common/scratch_dir.h"
#include "tests/platform/ui/help/help_bytes.h"

namespace ui {
namespace {

using streams::StatusCode;
using namespace testing;

// The references count characters in these texts, so changing a word here shifts them: "topic"
// starts at 7 and "index" at 20, while "start" in the third text starts at 12.
const std::string kOpenText = "Open a topic or the index.\n";
const std::string kKeysText = " F1  help\n";
const std::string kBackText = "Back to the start.";

// Topic 2 with two paragraphs and two references, topic 5 with one, an index of 6 entries.
std::string SampleImage() {
  // The first record starts right after the 12-byte header, the second at 71 and the index at 103,
  // and the whole image is 131 bytes. Contexts 0, 1, 3 and 4 have no topic. One reference leads to
  // context 0 all the same, so a reference to an absent topic is no damage.
  return HelpImage({{2, TopicRecord({Paragraph(kOpenText, 1), Paragraph(kKeysText, 0)},
                                    {Ref(5, 7, 5), Ref(0, 20, 5)})},
                    {5, TopicRecord({Paragraph(kBackText, 1)}, {Ref(2, 12, 5)})}},
                   6);
}

// The same content as topic 2 in SampleImage, with the wrap bytes 1 and 0 as true and false. The
// two must be changed together.
HelpTopic SampleTopic2() {
  HelpTopic topic;
  topic.paragraphs = {{kOpenText, true}, {kKeysText, false}};
  topic.cross_refs = {{5, 7, 5}, {0, 20, 5}};
  return topic;
}

TEST(HelpFile, ReadsParagraphsAndCrossReferencesOfHandMadeBytes) {
  std::unique_ptr<HelpFile> file = MustOpen(SampleImage());
  ASSERT_NE(file, nullptr);
  // The index size counts entries, not topics: six entries for two topics.
  EXPECT_EQ(file->index_size(), 6u);
  HelpTopic topic;
  ASSERT_TRUE(file->ReadTopic(2, &topic).ok());
  EXPECT_EQ(topic, SampleTopic2());
  EXPECT_EQ(topic.Text().substr(7, 5), "topic");
  EXPECT_EQ(topic.Text().substr(20, 5), "index");
  ASSERT_TRUE(file->ReadTopic(5, &topic).ok());
  ASSERT_EQ(topic.paragraphs.size(), 1u);
  EXPECT_EQ(topic.paragraphs[0].text, kBackText);
  EXPECT_EQ(topic.cross_refs, (std::vector<HelpCrossRef>{{2, 12, 5}}));
  // Read again, out of order: topics are read on demand from the same stream.
  ASSERT_TRUE(file->ReadTopic(2, &topic).ok());
  EXPECT_EQ(topic, SampleTopic2());
}

TEST(HelpFile, AContextWithoutATopicIsNotFoundAndShowsTheNoHelpMessage) {
  std::unique_ptr<HelpFile> file = MustOpen(SampleImage());
  ASSERT_NE(file, nullptr);
  // Contexts 0 and 3 have an index entry of -1, 6 is the first number past the index and 65535 is
  // far beyond it. ReadTopic reports both kinds in the same way, and GetTopic turns them into a
  // topic that can be shown.
  for (std::uint16_t context : {0, 3, 6, 65535}) {
    HelpTopic topic;
    EXPECT_EQ(file->ReadTopic(context, &topic).code(), StatusCode::kNotFound) << context;
    EXPECT_FALSE(file->HasTopic(context));
    EXPECT_EQ(file->GetTopic(context), MessageTopic(kNoHelpText)) << context;
  }
  EXPECT_TRUE(file->HasTopic(5));
}

TEST(HelpFile, AFileWithAnEmptyIndexOpensAndHasNoTopics) {
  std::unique_ptr<HelpFile> file = MustOpen(HelpImage({}, 0));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->index_size(), 0u);
  EXPECT_EQ(file->GetTopic(0), MessageTopic(kNoHelpText));
}

TEST(HelpFileWriter, WritesTheBytesOfTheHandMadeFile) {
  HelpFileWriter writer;
  // Topic 5 is added before topic 2, yet the expected image has topic 2 first: the records are
  // ordered by context and not by the order of the calls.
  ASSERT_TRUE(writer.AddTopic(5, {{{kBackText, true}}, {{2, 12, 5}}}).ok());
  ASSERT_TRUE(writer.AddTopic(2, SampleTopic2()).ok());
  std::string bytes;
  ASSERT_TRUE(writer.Build(&bytes).ok());
  EXPECT_EQ(bytes, SampleImage());

  streams::MemoryStream out;
  // The two bytes in front must not shift the offsets in the header and index, which count from
  // the start of the help file and not of the stream. Writing after Build also shows that building
  // leaves the topics in the writer.
  out.WriteBytes("xy");  // written at the stream's position
  ASSERT_TRUE(writer.WriteTo(out).ok());
  EXPECT_EQ(out.data(), "xy" + SampleImage());
}

TEST(HelpFileWriter, RefusesWhatTheLayoutCannotHold) {
  struct Case {
    const char* name;
    std::uint16_t context;
    HelpTopic topic;
    StatusCode expected;
  };
  const std::vector<Case> cases = {
      {"context 65535 has no index entry", 65535, MessageTopic("x"), StatusCode::kInvalidArgument},
      {"context 2 is taken", 2, MessageTopic("x"), StatusCode::kInvalidArgument},
      {"reference past the text", 9, {{{"abc", true}}, {{1, 1, 3}}}, StatusCode::kCorrupt},
      {"empty reference", 9, {{{"abc", true}}, {{1, 1, 0}}}, StatusCode::kCorrupt},
      {"paragraph over 65535 bytes", 9, MessageTopic(std::string(65536, 'a')),
       StatusCode::kBadLength},
  };
  for (const Case& c : cases) {
    // Each case gets a new writer in which only context 2 is taken, so one case cannot affect the
    // next. The count checked at the end shows that a refused topic leaves nothing behind.
    HelpFileWriter writer;
    ASSERT_TRUE(writer.AddTopic(2, MessageTopic("two")).ok());
    EXPECT_EQ(writer.AddTopic(c.context, c.topic).code(), c.expected) << c.name;
    EXPECT_EQ(writer.topics().size(), 1u) << c.name;
  }
}

TEST(HelpFileWriter, ATopicReadsBackAsWritten) {
  // The values are at the edges of their fields: 65535 is the longest paragraph a 16-bit length
  // can hold, and 255 is the longest reference for its one-byte length. The empty paragraph must
  // survive as well, since the topics are compared paragraph by paragraph.
  HelpTopic big;
  big.paragraphs = {{std::string(65535, 'w'), true}, {"\n", false}, {"", true}};
  big.cross_refs = {{65534, 65534, 1}, {0, 0, 255}};
  HelpFileWriter writer;
  ASSERT_TRUE(writer.AddTopic(kHelpMaxContext, big).ok());
  ASSERT_TRUE(writer.AddTopic(0, MessageTopic(kNoHelpText)).ok());
  std::string bytes;
  ASSERT_TRUE(writer.Build(&bytes).ok());
  std::unique_ptr<HelpFile> file = MustOpen(bytes);
  ASSERT_NE(file, nullptr);
  // The index runs from 0 to the highest context used, so two topics at the ends give a full
  // index. The entries between them are empty, as the check of context 1 shows.
  EXPECT_EQ(file->index_size(), std::size_t{kHelpMaxContext} + 1);
  HelpTopic topic;
  ASSERT_TRUE(file->ReadTopic(kHelpMaxContext, &topic).ok());
  EXPECT_EQ(topic, big);
  ASSERT_TRUE(file->ReadTopic(0, &topic).ok());
  EXPECT_EQ(topic, MessageTopic(kNoHelpText));
  EXPECT_FALSE(file->HasTopic(1));
}

// --- Damaged files ----------------------------------------------------------------------------

void PutU32(std::string& bytes, std::size_t at, std::uint32_t v) { bytes.replace(at, 4, U32(v)); }

// The sample with its header's size field made to fit its length again.
std::string Resized(std::string bytes) {
  // The size field counts what follows its own end, so it is the total less 8. Without this step a
  // shortened image would be refused for its size field, and the checks behind that one would not
  // be reached. At least 8 bytes are needed.
  PutU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
  return bytes;
}

TEST(HelpFile, ADamagedHeaderOrIndexIsRefusedWithAStatus) {
  const std::string good = SampleImage();
  // The index is the last part of the image: a 4-byte head and six 4-byte entries, so it begins at
  // 131 - 28 = 103.
  const std::uint32_t index_offset = static_cast<std::uint32_t>(good.size() - 4 - 6 * 4);
  struct Case {
    const char* name;
    std::string bytes;
    StatusCode expected;
  };
  auto with = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    PutU32(b, at, v);
    return b;
  };
  std::string bad_signature = good;
  bad_signature[3] = 'X';
  std::string bad_index_id = good;
  bad_index_id.replace(index_offset, 2, U16(10000));
  std::string big_count = good;
  big_count.replace(index_offset + 2, 2, U16(7));
  // Entry 3 is empty in the good image, so the damage adds a bad position without disturbing
  // topics 2 and 5. The positions tried are 4, inside the header, 126, inside the index, and -2,
  // which must not pass for the -1 of an empty entry.
  const std::size_t entry3 = index_offset + 4 + 3 * 4;
  const std::vector<Case> cases = {
      {"empty file", "", StatusCode::kTruncated},
      {"11 bytes", good.substr(0, 11), StatusCode::kTruncated},
      {"wrong signature", bad_signature, StatusCode::kCorrupt},
      {"size field past the end", with(4, static_cast<std::uint32_t>(good.size() - 7)),
       StatusCode::kTruncated},
      {"bytes after the end", good + "x", StatusCode::kCorrupt},
      {"cut in the index", Resized(good.substr(0, good.size() - 3)), StatusCode::kBadLength},
      {"index offset inside the header", with(8, 11), StatusCode::kCorrupt},
      {"index offset past the end", with(8, static_cast<std::uint32_t>(good.size())),
       StatusCode::kCorrupt},
      {"index offset 4 GB away", with(8, 0xFFFFFFF0u), StatusCode::kCorrupt},
      {"index record id wrong", bad_index_id, StatusCode::kCorrupt},
      {"index count too large", big_count, StatusCode::kBadLength},
      {"topic inside the header", with(entry3, 4), StatusCode::kCorrupt},
      {"topic past the end", with(entry3, static_cast<std::uint32_t>(good.size() - 5)),
       StatusCode::kCorrupt},
      {"topic at a negative offset", with(entry3, 0xFFFFFFFEu), StatusCode::kCorrupt},
  };
  for (const Case& c : cases) {
    std::unique_ptr<HelpFile> file;
    const streams::Status status = OpenImage(c.bytes, &file);
    EXPECT_EQ(status.code(), c.expected) << c.name << ": " << status.ToString();
    EXPECT_EQ(file, nullptr) << c.name;
  }
}

TEST(HelpFile, EveryCutOfTheFileIsRefused) {
  const std::string good = SampleImage();
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::unique_ptr<HelpFile> file;
    // Below 12 bytes the header itself is incomplete. From there on the size field still promises
    // the full 131 bytes, so the cut is noticed without looking at the index.
    EXPECT_FALSE(OpenImage(good.substr(0, n), &file).ok()) << n;
    // Even with a header that claims the cut length, the index cannot be found whole.
    if (n >= 12) {
      // The header still says that the index is at 103. Cuts up to 103 bytes leave that offset at
      // or beyond the end, and longer ones leave fewer bytes than six entries need.
      EXPECT_FALSE(OpenImage(Resized(good.substr(0, n)), &file).ok()) << n;
    }
  }
}

TEST(HelpFile, ADamagedTopicGivesAStatusAndLeavesTheOtherTopicsReadable) {
  struct Case {
    const char* name;
    std::string record;
    StatusCode expected;
  };
  std::string wrong_id = TopicRecord({Paragraph("abc", 1)}, {});
  wrong_id.replace(0, 2, U16(10001));
  // Counts are checked against the bytes that are left: 30000 paragraphs would take at least 90000
  // bytes, and 5000 references 25000. A reference fails when offset plus length passes the end of
  // the text, as 2 + 2 does for the three characters of "abc".
  const std::vector<Case> cases = {
      {"record id of the index", wrong_id, StatusCode::kCorrupt},
      {"paragraph longer than the file", TopicRecord({U16(40000) + U8(1) + "abc"}, {}),
       StatusCode::kTruncated},
      {"paragraph count too large", U16(10000) + U16(30000) + Paragraph("abc", 1),
       StatusCode::kBadLength},
      {"wrap flag 2", TopicRecord({Paragraph("abc", 2)}, {}), StatusCode::kCorrupt},
      {"cross-reference count too large",
       U16(10000) + U16(1) + Paragraph("abc", 1) + U16(5000) + Ref(1, 0, 1),
       StatusCode::kBadLength},
      {"reference past the text", TopicRecord({Paragraph("abc", 1)}, {Ref(1, 2, 2)}),
       StatusCode::kCorrupt},
      {"reference offset far away", TopicRecord({Paragraph("abc", 1)}, {Ref(1, 65535, 255)}),
       StatusCode::kCorrupt},
      {"empty reference", TopicRecord({Paragraph("abc", 1)}, {Ref(1, 0, 0)}), StatusCode::kCorrupt},
  };
  const std::string good = TopicRecord({Paragraph("fine", 0)}, {});
  for (const Case& c : cases) {
    // The damaged topic comes last, just before the index, so that its overruns reach the index
    // bytes rather than another topic.
    std::unique_ptr<HelpFile> file = MustOpen(HelpImage({{1, good}, {3, c.record}}, 4));
    // The file must open in spite of the bad record, because opening does not read the topics.
    ASSERT_NE(file, nullptr) << c.name;
    HelpTopic topic;
    const streams::Status status = file->ReadTopic(3, &topic);
    EXPECT_EQ(status.code(), c.expected) << c.name << ": " << status.ToString();
    EXPECT_NE(status.message().find("help topic 3"), std::string::npos) << status.ToString();
    const HelpTopic shown = file->GetTopic(3);
    ASSERT_EQ(shown.paragraphs.size(), 1u);
    // A search for the last match limited to position 0 returns 0 only if the text starts with the
    // phrase. What follows it is left open here.
    EXPECT_EQ(shown.paragraphs[0].text.rfind("The help file is damaged: ", 0), 0u) << c.name;
    // The topics share one stream, so a failed read must not leave it in a state that stops the
    // next one.
    EXPECT_TRUE(file->ReadTopic(1, &topic).ok()) << c.name;
    EXPECT_EQ(topic.paragraphs[0].text, "fine");
  }
}

TEST(HelpFile, NoChangedByteCrashesTheReader) {
  const std::string good = SampleImage();
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string bytes = good;
      bytes[i] = static_cast<char>(value);
      std::unique_ptr<HelpFile> file;
      // A refusal is a valid outcome for a changed byte, so only the files that still open are
      // looked at further.
      if (!OpenImage(bytes, &file).ok()) continue;
      // The 16-bit counter can reach the end of the loop because the index count is itself a
      // 16-bit field, at most 65535.
      for (std::uint16_t context = 0; context < file->index_size(); ++context) {
        // Whatever is read can be shown: the viewer trusts every reference to lie in the text.
        EXPECT_TRUE(CheckHelpTopic(file->GetTopic(context)).ok()) << i << " " << context;
      }
    }
  }
}

TEST(HelpFile, OpensAFileOnDiskAndNamesAFileThatIsMissingOrDamaged) {
  test_support::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = (dir / "Sample.hlp").string();
  test_support::WriteFileBytes(path, SampleImage());
  std::unique_ptr<HelpFile> file;
  ASSERT_TRUE(HelpFile::OpenFile(path, &file).ok());
  EXPECT_EQ(file->GetTopic(2), SampleTopic2());

  // The variable still holds the file opened above. A failed open must clear it, so that the
  // caller cannot go on using the old file by mistake.
  const streams::Status missing = HelpFile::OpenFile((dir / "none.hlp").string(), &file);
  EXPECT_EQ(missing.code(), StatusCode::kIoError);
  EXPECT_NE(missing.message().find("none.hlp"), std::string::npos) << missing.ToString();
  EXPECT_EQ(file, nullptr);

  // Only the signature is left, which is shorter than the 12-byte header. The message has to name
  // the file, because the status code alone does not say which one is damaged.
  test_support::WriteFileBytes(path, "FBHF");
  const streams::Status damaged = HelpFile::OpenFile(path, &file);
  EXPECT_EQ(damaged.code(), StatusCode::kTruncated);
  EXPECT_NE(damaged.message().find("Sample.hlp"), std::string::npos) << damaged.ToString();
}

}  // namespace
}  // namespace ui

/*
 * Puts and gets the fields of a single record buffer by number and compares the result code, the
 * value and the blank flag with what the table's layout allows. Each test builds its own Record
 * over a layout found by name, so no database is opened and no state passes between tests. Outputs
 * mostly start with a value the get must replace, which shows that the get wrote them. The cases
 * cover blanks, cutting to width, type checks, number ranges and calendar dates.
 */
#include "tables/record.h"

#include <gtest/gtest.h>

#include "platform/streams/cp866.h"

namespace tables {
namespace {

using namespace streams::literals;

// FindLayout's pointer is dereferenced at once, so the name has to be one it knows.
const TableLayout& Carts() { return *FindLayout("carts"); }

TEST(Record, ClearedFieldsReadBlankAndMarksReadAsByteFF) {
  Record r(Carts());
  r.Clear();
  // The outputs start as the opposite of what is expected, so a get that returns kOk without
  // writing them fails here.
  std::int16_t topic = 7;
  std::string text = "x";
  Date date{1, 1, 2000};
  bool blank = false;
  ASSERT_EQ(r.GetInt16(1, &topic, &blank), code::kOk);
  EXPECT_TRUE(blank);
  EXPECT_EQ(topic, 0);
  ASSERT_EQ(r.GetText(3, &text, &blank), code::kOk);
  EXPECT_TRUE(blank);
  EXPECT_EQ(text, "");
  // A blank mark reads as the one byte FF, whereas the blank title above reads as an empty text.
  for (int mark : {6, 7}) {
    ASSERT_EQ(r.GetText(mark, &text, &blank), code::kOk);
    EXPECT_TRUE(blank);
    EXPECT_EQ(text, "\xFF");
  }
  ASSERT_EQ(r.GetDate(8, &date, &blank), code::kOk);
  EXPECT_TRUE(blank);
  EXPECT_EQ(date, Date{});
}

TEST(Record, TextsAreCutToTheLayoutWidth) {
  Record r(Carts());
  // 80 letters go in and 60 come back; the one-letter mark keeps "a" of "ab". Both puts still
  // return kOk, so a cut is not reported to the caller.
  const std::string long_title(80, 'T');
  ASSERT_EQ(r.PutText(3, long_title), code::kOk);
  ASSERT_EQ(r.PutText(6, "ab"), code::kOk);
  std::string text;
  bool blank = true;
  ASSERT_EQ(r.GetText(3, &text, &blank), code::kOk);
  EXPECT_EQ(text.size(), 60u);
  ASSERT_EQ(r.GetText(6, &text, &blank), code::kOk);
  EXPECT_EQ(text, "a");
  EXPECT_FALSE(blank);
}

TEST(Record, EmptyTextPutsABlank) {
  Record r(Carts());
  // A text goes in first, so the blank found below must come from the empty put and not from a
  // fresh record.
  ASSERT_EQ(r.PutText(4, "Инфо"_cp), code::kOk);
  ASSERT_EQ(r.PutText(4, ""), code::kOk);
  std::string text;
  bool blank = false;
  ASSERT_EQ(r.GetText(4, &text, &blank), code::kOk);
  EXPECT_TRUE(blank);
}

TEST(Record, AMarkOfTheByteFFPutsABlankAndOtherTextsDoNot) {
  Record r(Carts());
  std::string text;
  bool blank = false;
  ASSERT_EQ(r.PutText(6, "\xFF"), code::kOk);  // MarkFirst: a blank mark as it reads
  ASSERT_EQ(r.GetText(6, &text, &blank), code::kOk);
  EXPECT_TRUE(blank);
  ASSERT_EQ(r.PutText(4, "\xFF"), code::kOk);  // Info1: the byte is a text there
  ASSERT_EQ(r.GetText(4, &text, &blank), code::kOk);
  EXPECT_FALSE(blank);
  EXPECT_EQ(text, "\xFF");
}

TEST(Record, PutsAndGetsCheckFieldNumbersTypesAndRanges) {
  struct Case {
    const char* what;
    ResultCode (*run)(Record&);
    ResultCode expected;
  };
  // Lambdas without captures convert to the plain function pointer in Case. Topic takes -32768 to
  // 32767, so 40000 is refused and the lowest value passes; a narrow put into the wider ArticleNo
  // is accepted.
  const Case cases[] = {
      {"field 0", [](Record& r) { return r.PutInt16(0, 1); }, code::kBadFieldNumber},
      {"field 9 of 8", [](Record& r) { return r.PutInt32(9, 1); }, code::kBadFieldNumber},
      {"text into Topic", [](Record& r) { return r.PutText(1, "1"); }, code::kFieldTypeMismatch},
      {"integer into Title", [](Record& r) { return r.PutInt32(3, 1); }, code::kFieldTypeMismatch},
      {"date into ArticleNo",
       [](Record& r) {
         return r.PutDate(2, Date{1, 1, 2000});
       },
       code::kFieldTypeMismatch},
      {"40000 into 16-bit Topic", [](Record& r) { return r.PutInt32(1, 40000); },
       code::kValueOutOfRange},
      {"-32768 into Topic", [](Record& r) { return r.PutInt32(1, -32768); }, code::kOk},
      {"16-bit into ArticleNo", [](Record& r) { return r.PutInt16(2, -5); }, code::kOk},
      {"31 February",
       [](Record& r) {
         return r.PutDate(8, Date{31, 2, 2001});
       },
       code::kBadDate},
      {"29 February 1900",
       [](Record& r) {
         // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and
         // has one.
         return r.PutDate(8, Date{29, 2, 1900});
       },
       code::kBadDate},
      {"29 February 2000",
       [](Record& r) {
         return r.PutDate(8, Date{29, 2, 2000});
       },
       code::kOk},
      {"month 13",
       [](Record& r) {
         return r.PutDate(8, Date{1, 13, 2001});
       },
       code::kBadDate},
      {"year 0",
       [](Record& r) {
         return r.PutDate(8, Date{1, 1, 0});
       },
       code::kBadDate},
      {"date as text",
       [](Record& r) {
         std::string t;
         bool b;
         return r.GetText(8, &t, &b);
       },
       code::kFieldTypeMismatch},
      {"32-bit get of 16-bit Topic",
       [](Record& r) {
         std::int32_t v;
         bool b;
         return r.GetInt32(1, &v, &b);
       },
       code::kOk},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps one put from influencing the next.
    Record r(Carts());
    EXPECT_EQ(c.run(r), c.expected) << c.what;
  }
}

TEST(Record, SixteenBitGetOfALargeNumberIsOutOfRange) {
  Record r(*FindLayout("texts"));
  ASSERT_EQ(r.PutInt32(2, 100000), code::kOk);
  std::int16_t small = 3;
  bool blank = false;
  EXPECT_EQ(r.GetInt16(2, &small, &blank), code::kValueOutOfRange);
  // A refused get leaves the output at 3 and the stored number whole, so the 32-bit get below
  // still finds 100000.
  EXPECT_EQ(small, 3);
  std::int32_t big = 0;
  ASSERT_EQ(r.GetInt32(2, &big, &blank), code::kOk);
  EXPECT_EQ(big, 100000);
}

}  // namespace
}  // namespace tables

// The card file of `vantdb cards export` and `vantdb cards import`: every "carts" row as one line
// of tab-separated UTF-8 text, under a header line.
//
//   Topic<TAB>ArticleNo<TAB>Title<TAB>Info1<TAB>Info2<TAB>MarkFirst<TAB>MarkSecond<TAB>Date
//   3<TAB>17<TAB>Алгебра<TAB><TAB><TAB>A<TAB><TAB>1999-11-15
//
// - Topic is a 16-bit and ArticleNo a 32-bit signed decimal number; a withdrawn card keeps its
//   negative number, so an export imported into an empty database gives the same table.
// - Texts are UTF-8. Every character must exist in code page 866; a control byte of a stored text
//   is written as its screen glyph (byte 9 as "○"), which reads back as that byte, so a text
//   never breaks the line or the columns. Texts longer than their field are cut by the engine.
// - A blank field, a blank mark and a blank date are empty. A date is YYYY-MM-DD.
// - Lines end with LF (CR LF is read too); empty lines are skipped on import.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tables/record.h"

namespace vantdb {

inline constexpr std::string_view kCardFileHeader =
    "Topic\tArticleNo\tTitle\tInfo1\tInfo2\tMarkFirst\tMarkSecond\tDate";

// One line of the card file, texts in code page 866; a field that is nullopt is blank.
struct CardLine {
  std::int16_t topic = 0;
  std::int32_t article_no = 0;
  std::optional<std::string> title, info1, info2, mark_first, mark_second;
  std::optional<tables::Date> date;
};

// The line for `card`, without its line end.
std::string FormatCardLine(const CardLine& card);
// What to do with a text longer than its field of "carts" holds.
enum class LongTexts { kRefuse, kCut };

// Reads one line (without its line end). False, with *error saying what is wrong, when the line
// does not hold exactly eight fields of the right form, or (kRefuse) a text is longer than its
// field; with kCut such a text is cut to the field's width.
// *cut (when given) counts the texts cut.
bool ParseCardLine(std::string_view line, CardLine* card, std::string* error,
                   LongTexts long_texts = LongTexts::kRefuse, int* cut = nullptr);

// Writes the header and every row of "carts" in key order to `out`. Returns the exit code: 0, or
// 1 with a message on `err` when the database cannot be opened or read.
int ExportCards(const std::string& dir, std::ostream& out, std::ostream& err);

// Adds the cards of the card file `in` (named `file_name` in messages) to "carts", all in one
// transaction. Nothing is written unless every line is well formed and no card's key (Topic,
// ArticleNo) is stored already or given twice: such a line is reported as FILE:LINE and the
// result is 1; so is any failed write, which undoes the whole import. A text longer than its
// field is such a line too, unless `long_texts` is kCut: then it is cut, and the count of cut
// texts is printed.
int ImportCards(std::istream& in, const std::string& file_name, const std::string& dir,
                std::ostream& out, std::ostream& err, LongTexts long_texts = LongTexts::kRefuse);

}  // namespace vantdb

/*
 * Moves the cards of the "carts" table to and from a tab-separated text file, one card a line
 * after a header. On export each row goes from the cursor's record through ReadCard into a
 * CardLine and through FormatCardLine to the stream. On import ParseCardLine fills the CardLines,
 * and PutCard writes them to the record once the entire file has been checked. Texts are code page
 * 866 bytes in a CardLine and UTF-8 in the file, and an absent value is an empty field there.
 */
#include "tools/vantdb/card_exchange.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/engine_settings.h"
#include "platform/streams/cp866.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tables/layouts.h"
#include "tables/result_codes.h"
#include "tools/vantdb/index_commands.h"

namespace vantdb {
namespace {

// Field numbers of "carts".
enum Field : int {
  // Numbered from 1, while kFieldNames, the layout's fields and the columns of a line count from
  // 0: kTitle is 3 and its name is at index 2. The five text fields must stay in a row, since
  // ReadCard reaches them as kTitle + i.
  kTopic = 1,
  kArticleNo,
  kTitle,
  kInfo1,
  kInfo2,
  kMarkFirst,
  kMarkSecond,
  kDate,
};
constexpr int kFieldCount = 8;
constexpr const char* kFieldNames[kFieldCount] = {"Topic", "ArticleNo", "Title",      "Info1",
                                                  "Info2", "MarkFirst", "MarkSecond", "Date"};

// Code page 866 to UTF-8, control bytes as their screen glyphs so that no text holds a tab or a
// line end.
std::string ToFileText(std::string_view cp866) {
  std::string out;
  for (char c : cp866)
    streams::AppendUtf8(out, streams::Cp866ToGlyph(static_cast<std::uint8_t>(c)));
  return out;
}

// UTF-8 to code page 866; false with *error naming the first character it cannot take.
bool FromFileText(std::string_view utf8, std::string* cp866, std::string* error) {
  cp866->clear();
  while (!utf8.empty()) {
    char32_t c = 0;
    const std::size_t used = streams::DecodeUtf8(utf8, &c);
    // Byte 0 would export as the blank the screen shows for it, a space, and not read back.
    if (c == 0) {
      *error = "has the character U+0000, which a card text cannot hold";
      return false;
    }
    const int byte = streams::UnicodeToCp866(c);
    if (byte < 0) {
      // The decoder's mark for broken UTF-8. Code page 866 has no byte for it, so it arrives here
      // with the characters that are missing from the table.
      if (c == 0xFFFD) {
        *error = "is not valid UTF-8";
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        *error = "has the character \"" + std::string(utf8.substr(0, used)) + "\" (" + code +
                 "), which code page 866 lacks";
      }
      return false;
    }
    cp866->push_back(static_cast<char>(byte));
    utf8.remove_prefix(used);
  }
  return true;
}

// The entire text must be the number: from_chars takes no leading blank or plus sign, and ptr must
// reach the end, so "12x" fails. A number outside low to high fails too but has been written to
// *value by then.
bool ParseNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && *value >= low && *value <= high;
}

// Takes exactly ten characters, so "1999-2-03" fails. The ranges here allow day 31 in any month;
// the length of the month is left to IsValidDate, and *date is already written when that fails.
bool ParseDate(std::string_view text, tables::Date* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  std::int64_t year = 0, month = 0, day = 0;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  if (!ParseNumber(text.substr(0, 4), 1, 9999, &year) ||
      !ParseNumber(text.substr(5, 2), 1, 12, &month) ||
      !ParseNumber(text.substr(8, 2), 1, 31, &day)) {
    return false;
  }
  date->year = static_cast<std::int16_t>(year);
  date->month = static_cast<std::uint8_t>(month);
  date->day = static_cast<std::uint8_t>(day);
  return tables::IsValidDate(*date);
}

std::string FormatDate(const tables::Date& date) {
  char text[16];
  // Zero padding keeps the ten characters that ParseDate asks for: year 5 is written as 0005.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// Empty fields are kept, so n tabs give n + 1 fields, and an empty line gives one empty field. The
// fields are views into line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::string KeyText(const CardLine& card) {
  return std::to_string(card.topic) + "/" + std::to_string(card.article_no);
}

// The engine, the database and the "carts" cursor of one directory.
struct Carts {
  // Declared in the order they are opened. Destruction runs the other way, so the cursor goes
  // before its database and the database before its engine.
  std::unique_ptr<tables::Engine> engine;
  std::unique_ptr<tables::Database> database;
  std::unique_ptr<tables::Cursor> cursor;

  // False with a message on err when any of the three cannot be opened.
  bool Open(const std::string& dir, std::ostream& err) {
    std::string detail;
    tables::ResultCode rc = tables::Engine::Open(common::EngineSettings{}, &engine, &detail);
    if (rc == tables::code::kOk) rc = tables::Database::Open(*engine, dir, &database, &detail);
    if (rc == tables::code::kOk) rc = database->OpenCursor("carts", &cursor, &detail);
    if (rc == tables::code::kOk) return true;
    err << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return false;
  }
};

tables::ResultCode PutKey(tables::Record& record, const CardLine& card) {
  // Callers reuse one record for many cards. Clearing it first keeps a text of the card before out
  // of a card that lacks that text, as PutCard skips absent values.
  record.Clear();
  tables::ResultCode rc = record.PutInt16(kTopic, card.topic);
  if (rc == tables::code::kOk) rc = record.PutInt32(kArticleNo, card.article_no);
  return rc;
}

tables::ResultCode PutCard(tables::Record& record, const CardLine& card) {
  tables::ResultCode rc = PutKey(record, card);
  const std::pair<int, const std::optional<std::string>*> texts[] = {
      {kTitle, &card.title},
      {kInfo1, &card.info1},
      {kInfo2, &card.info2},
      {kMarkFirst, &card.mark_first},
      {kMarkSecond, &card.mark_second},
  };
  for (const auto& [field, text] : texts) {
    if (rc == tables::code::kOk && text->has_value()) rc = record.PutText(field, **text);
  }
  if (rc == tables::code::kOk && card.date.has_value()) rc = record.PutDate(kDate, *card.date);
  return rc;
}

// Reads the current row; false with *error (the engine's text) on failure.
bool ReadCard(const tables::Record& record, CardLine* card, std::string* error) {
  bool blank = false;
  tables::ResultCode rc = record.GetInt16(kTopic, &card->topic, &blank);
  if (rc == tables::code::kOk) rc = record.GetInt32(kArticleNo, &card->article_no, &blank);
  std::optional<std::string>* texts[] = {&card->title, &card->info1, &card->info2,
                                         &card->mark_first, &card->mark_second};
  // texts[i] belongs to field kTitle + i, so the array must follow the enum's order. A blank field
  // becomes nullopt.
  for (int i = 0; i < 5 && rc == tables::code::kOk; ++i) {
    std::string text;
    rc = record.GetText(kTitle + i, &text, &blank);
    *texts[i] = blank ? std::nullopt : std::optional<std::string>(std::move(text));
  }
  if (rc == tables::code::kOk) {
    tables::Date date;
    rc = record.GetDate(kDate, &date, &blank);
    card->date = blank ? std::nullopt : std::optional<tables::Date>(date);
  }
  if (rc != tables::code::kOk) *error = tables::ErrorReportText(rc);
  return rc == tables::code::kOk;
}

}  // namespace

// Writes eight fields with seven tabs, absent values included: topic 3, article 7 and the title Ab
// alone give 3, 7 and Ab followed by five tabs. An absent text and an empty one look the same
// here, and ParseCardLine reads both back as absent.
std::string FormatCardLine(const CardLine& card) {
  std::string line = std::to_string(card.topic) + "\t" + std::to_string(card.article_no);
  for (const std::optional<std::string>* text :
       {&card.title, &card.info1, &card.info2, &card.mark_first, &card.mark_second}) {
    line += '\t';
    if (text->has_value()) line += ToFileText(**text);
  }
  line += '\t';
  if (card.date.has_value()) line += FormatDate(*card.date);
  return line;
}

// Stops at the first field it cannot take, leaving the fields before it set in *card. cut may be
// null; otherwise it is raised by one for each shortened text and is not reset, so ImportCards
// gets a total for the file.
bool ParseCardLine(std::string_view line, CardLine* card, std::string* error, LongTexts long_texts,
                   int* cut) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() != kFieldCount) {
    *error = std::to_string(fields.size()) + " fields, not " + std::to_string(kFieldCount);
    return false;
  }
  std::int64_t number = 0;
  if (!ParseNumber(fields[0], INT16_MIN, INT16_MAX, &number)) {
    *error = "Topic \"" + std::string(fields[0]) + "\" is no 16-bit number";
    return false;
  }
  card->topic = static_cast<std::int16_t>(number);
  if (!ParseNumber(fields[1], INT32_MIN, INT32_MAX, &number)) {
    *error = "ArticleNo \"" + std::string(fields[1]) + "\" is no 32-bit number";
    return false;
  }
  card->article_no = static_cast<std::int32_t>(number);
  std::optional<std::string>* texts[] = {&card->title, &card->info1, &card->info2,
                                         &card->mark_first, &card->mark_second};
  for (int i = 0; i < 5; ++i) {
    const std::string_view text = fields[static_cast<std::size_t>(2 + i)];
    if (text.empty()) {
      texts[i]->reset();
      continue;
    }
    std::string cp866, why;
    if (!FromFileText(text, &cp866, &why)) {
      *error = std::string(kFieldNames[2 + i]) + " " + why;
      return false;
    }
    // Widths in code page 866 bytes, one a character, as the table keeps them.
    const auto width = static_cast<std::size_t>(
        tables::FindLayout("carts")->fields[static_cast<std::size_t>(2 + i)].width);
    if (cp866.size() > width) {
      if (long_texts == LongTexts::kRefuse) {
        *error = std::string(kFieldNames[2 + i]) + " has " + std::to_string(cp866.size()) +
                 " characters, more than the " + std::to_string(width) +
                 " it holds (--cut cuts such texts)";
        return false;
      }
      cp866.resize(width);
      if (cut != nullptr) ++*cut;
    }
    *texts[i] = std::move(cp866);
  }
  if (fields[7].empty()) {
    card->date.reset();
  } else {
    tables::Date date;
    if (!ParseDate(fields[7], &date)) {
      *error = "Date \"" + std::string(fields[7]) + "\" is no date of the form YYYY-MM-DD";
      return false;
    }
    card->date = date;
  }
  return true;
}

int ExportCards(const std::string& dir, std::ostream& out, std::ostream& err) {
  Carts carts;
  if (!carts.Open(dir, err)) return 1;
  tables::Cursor& cursor = *carts.cursor;
  out << kCardFileHeader << "\n";
  long rows = 0;
  // GoToBegin stands before the first row, so a Next is needed to reach it. The normal way out of
  // the loop is kEndOfTable; an empty table gives it at once and leaves the header alone in the
  // output.
  tables::ResultCode rc = cursor.GoToBegin();
  if (rc == tables::code::kOk) rc = cursor.Next();
  for (; rc == tables::code::kOk; rc = cursor.Next()) {
    rc = cursor.ReadCurrent();
    if (rc != tables::code::kOk) break;
    CardLine card;
    std::string error;
    if (!ReadCard(cursor.record(), &card, &error)) {
      err << "vantdb: carts: stored row " << rows + 1 << " cannot be read: " << error << "\n";
      return 1;
    }
    out << FormatCardLine(card) << "\n";
    ++rows;
  }
  if (rc != tables::code::kEndOfTable) {
    err << "vantdb: carts: " << tables::ErrorReportText(rc) << "\n";
    return 1;
  }
  if (!out.good()) {
    err << "vantdb: the cards could not be written\n";
    return 1;
  }
  return 0;
}

// Works in two stages: the file is read and checked in full with no database open, then the cards
// are stored in one transaction. A bad line therefore returns 1 before the table is touched.
int ImportCards(std::istream& in, const std::string& file_name, const std::string& dir,
                std::ostream& out, std::ostream& err, LongTexts long_texts) {
  int cut = 0;
  struct Numbered {
    int line;
    CardLine card;
  };
  std::vector<Numbered> cards;
  // The line on which each key first came; emplace leaves an existing entry as it is, so a repeat
  // can name that line.
  std::map<std::pair<std::int16_t, std::int32_t>, int> first_line_of;
  std::string line;
  int number = 0;
  bool header_seen = false;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header_seen) {
      if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
      if (line != kCardFileHeader) {
        err << "vantdb: " << file_name << ":" << number << ": the header line must be \""
            << kCardFileHeader << "\" (fields separated by tabs)\n";
        return 1;
      }
      header_seen = true;
      continue;
    }
    if (line.empty()) continue;
    Numbered entry{number, {}};
    std::string error;
    if (!ParseCardLine(line, &entry.card, &error, long_texts, &cut)) {
      err << "vantdb: " << file_name << ":" << number << ": " << error << "\n";
      return 1;
    }
    const auto [it, inserted] =
        first_line_of.emplace(std::make_pair(entry.card.topic, entry.card.article_no), number);
    if (!inserted) {
      err << "vantdb: " << file_name << ":" << number << ": card " << KeyText(entry.card)
          << " is given twice (first on line " << it->second << ")\n";
      return 1;
    }
    cards.push_back(std::move(entry));
  }
  // Asked before header_seen: a read that breaks off before the first line would otherwise be
  // called an empty file.
  if (in.bad()) {
    err << "vantdb: " << file_name << ": cannot be read\n";
    return 1;
  }
  if (!header_seen) {
    err << "vantdb: " << file_name << ": empty; the header line is missing\n";
    return 1;
  }

  Carts carts;
  if (!carts.Open(dir, err)) return 1;
  tables::Cursor& cursor = *carts.cursor;
  const Numbered* failed = nullptr;
  tables::ResultCode rc = carts.database->RunInTransaction([&] {
    std::size_t next = 0;
    tables::ResultCode put = tables::code::kOk;
    // Calls back for one card at a time until it gets false, which means either that the cards are
    // used up or that a put failed; put tells the two apart.
    const tables::ResultCode appended = cursor.AppendAll([&] {
      if (next == cards.size()) return false;
      put = PutCard(cursor.record(), cards[next].card);
      if (put != tables::code::kOk) {
        failed = &cards[next];
        return false;
      }
      ++next;
      return true;
    });
    // A failed put ends the appending just as the last card does, so its own code comes first;
    // otherwise the transaction could end as a success with cards left out.
    return put != tables::code::kOk ? put : appended;
  });
  // The cards go in by the batch: the first card stored already is found afterwards.
  if (rc == tables::code::kKeyViolation && failed == nullptr) {
    // Keys given twice in the file were refused above, so a clash is with a card already in the
    // table. The cards are searched for in file order, and the first one found is named.
    for (const Numbered& entry : cards) {
      tables::ResultCode found = PutCard(cursor.record(), entry.card);
      if (found == tables::code::kOk) {
        found = cursor.Search(static_cast<int>(tables::SearchMode::kFirstMatch), 2);
      }
      if (found == tables::code::kOk) {
        failed = &entry;
        break;
      }
    }
  }
  if (rc != tables::code::kOk) {
    err << "vantdb: ";
    if (failed != nullptr) {
      err << file_name << ":" << failed->line << ": card " << KeyText(failed->card)
          << (rc == tables::code::kKeyViolation ? " is stored already"
                                                : ": " + tables::ErrorReportText(rc))
          << "\n";
    } else {
      err << dir << "/" << tables::kDatabaseFileName << ": " << tables::ErrorReportText(rc) << "\n";
    }
    err << "vantdb: nothing was imported\n";
    return 1;
  }
  // The title index takes the new cards in now rather than at the next search, which takes in
  // whatever is left.
  if (!UpdateTitleIndex(*carts.database, err)) {
    // The cards are stored by now, so a failed index update is a note and the result stays 0.
    err << "note: the title index takes the cards in at the next search\n";
  }
  out << "imported " << cards.size() << (cards.size() == 1 ? " card" : " cards") << " into " << dir
      << "/" << tables::kDatabaseFileName << "\n";
  if (cut > 0)
    out << "cut " << cut << (cut == 1 ? " text" : " texts") << " to their field's width\n";
  return 0;
}

}  // namespace vantdb

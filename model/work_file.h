// The exchange of an article's text with an external editor through a plain text work file.
//
// Before the editor runs, ExportText writes the article's stored lines (markup included) to the
// work file; afterwards ImportText reads the file back and stores its lines as the new text.
//
// Work file: one text line per file line, each ended by CR LF, in the external encoding of
// platform/os/charset.h (UTF-8, or byte-exact code page 866 with VANTARO_CHARSET=cp866). On
// reading, LF alone also ends a line, a UTF-8 byte order mark at the start is dropped, a
// character that code page 866 lacks becomes "?" (and the user is told how many), as does the
// glyph "◙" of a line feed, which no stored line may hold, and a line is cut to 255 code page 866
// bytes.
//
// The work file is the user's own: it is made with mode 0600, never through a symbolic link (a
// link found in its place is removed, its target left alone), and never over a file that
// belongs to another user or is no regular file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "model/text_store.h"
#include "platform/streams/cp866.h"
#include "tables/cursor.h"

namespace model {

// Messages of the exchange (code page 866, centred), shown in warning boxes without buttons.
namespace work_file_messages {
using namespace streams::literals;
// The work file cannot be made: most likely another copy of the program has it open.
inline constexpr std::string_view kBeingEdited = "\x03Кто-то уже его редактирует."_cp;
inline constexpr std::string_view kNoRoomOnDisk = "\x03На диске нет места."_cp;
inline constexpr std::string_view kCannotOpen = "\x03Не могу открыть рабочий файл."_cp;
// The edited text has more lines than a stored text may hold; nothing was stored.
inline constexpr std::string_view kTooManyLines =
    "\x03В тексте больше 16380 строк:\n\x03он не записан."_cp;
}  // namespace work_file_messages

// How many characters became "?" on reading the work file.
std::string ReplacedCharactersMessage(int count);

// How many lines of the work file were longer than a stored line may be, and were cut.
std::string CutLinesMessage(int count);

// The work file's bytes for `lines` (code page 866): each line in the external encoding and
// CR LF.
std::string WorkFileText(const std::vector<std::string>& lines);

// The lines (code page 866, at most 255 bytes each) of a work file's bytes; *replaced (when
// given) gets the number of characters that became "?", *cut (when given) the number of lines
// that were longer and lost their end. An empty file has no lines; a last line without a line
// end counts.
std::vector<std::string> WorkFileLines(std::string_view bytes, int* replaced = nullptr,
                                       int* cut = nullptr);

// Writes the article's stored lines (LoadText) to `work_file`. Returns 1 after a write error
// ("На диске нет места."; the lines written so far stay), otherwise 0. Nothing is written when
// LoadText gives nothing (the row is locked by another user). A work file that cannot be made
// gives kBeingEdited and 0. Leaves `index` on the article's row.
std::int16_t ExportText(ArticleNo article, tables::Cursor* index, const std::string& store_file,
                        const std::string& work_file, const Reporter& reporter = NoReporter());

// Stores the lines of `work_file` as the article's text with SaveText, as a string collection
// (type 51, limit 5, delta 5) in file order; an empty line is stored as one space. Returns -1,
// with nothing stored, when the work file cannot be opened or read (kCannotOpen) or holds more
// lines than a text may (kTooManyLines); otherwise 0 (a failure of SaveText has been shown).
// Replaced characters and cut lines are told in one notice each, before the text is stored.
std::int16_t ImportText(ArticleNo article, tables::Cursor* index, const std::string& store_file,
                        std::string_view title, const std::string& work_file,
                        const Reporter& reporter = NoReporter());

}  // namespace model

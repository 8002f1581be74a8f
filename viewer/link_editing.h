// Bringing the stored text of an article in line with a link made or deleted in its view.
//
// The view changes its own LinkIndex; these operations rewrite the markup in a fresh copy of
// the stored lines and store them again. Each comes twice: as a pure function on stored lines
// (markup included), and as a wrapper that loads the lines of an ArticleText's article through
// its TextSource, rewrites them and saves them.
//
// No edit ever loses or changes text. An edit is stored only when the lines it would store parse
// (link_markup.h) to the same displayed lines and to exactly the links expected: the old ones
// with the new link, or without the removed ones. Otherwise, and whenever the edit cannot be
// done as asked, the result says why, nothing is stored and the caller's lines are unchanged. A
// caller therefore changes its LinkIndex only after kOk, and shows LinkEditMessage otherwise.
//
// Link number n is the n-th link of the parse of the stored lines; a "{" that the parse leaves
// as ordinary text is never counted, so texts changed outside the program keep numbers and
// markup in agreement.
#pragma once

#include <string>
#include <vector>

#include "viewer/article_text.h"
#include "viewer/link_index.h"

namespace viewer {

// A stored line holds at most this many characters.
inline constexpr std::size_t kMaxStoredLineLength = 255;

// Every operation below is [[nodiscard]]: a refused edit must reach the user.
enum class LinkEditResult {
  kOk,
  kTextLocked,       // LoadText gave nothing: another user has locked the text's row
  kTextChanged,      // the stored text no longer shows the lines and links of the ArticleText
  kLineTooLong,      // the markup would make a stored line longer than kMaxStoredLineLength
  kSpanOutsideText,  // the span does not lie within the displayed text of the stored lines
  kNoSuchLink,       // the stored lines have no link of that number
  kWouldChangeText,  // the rewritten lines would show other text or other links
  kSaveFailed,       // SaveText failed; the stored text is the old one
};

// The text (code page 866) that tells the user why an edit was not stored; empty for kOk.
std::string LinkEditMessage(LinkEditResult result);

// Writes "{" before the span's first character and "|", its target and "}" after its last
// character. `span.line`, `start_column` and `end_column` (a running column) are positions in
// the displayed text of `stored`.
[[nodiscard]] LinkEditResult AddLinkMarkup(std::vector<std::string>& stored, const LinkSpan& span);
// Removes the markup of link n, keeping its visible text.
[[nodiscard]] LinkEditResult RemoveLinkMarkup(std::vector<std::string>& stored, int n);
// Removes the markup of every link, keeping all visible text. Lines without links are kOk.
[[nodiscard]] LinkEditResult RemoveAllLinkMarkup(std::vector<std::string>& stored);

// The same on the stored text of `text`'s article: LoadText, rewrite, SaveText with the text's
// title. The stored text must still show the lines and the links of `text`: if another station
// has changed it since `text` was opened, positions and link numbers would hit the wrong place,
// so the edit is refused with kTextChanged. Call these before changing the text's LinkIndex for
// the edit (before DeleteLink or ClearLinks); AddLinkMarkup accepts an index that holds the new
// span already or not. Nothing is saved unless the rewrite gives kOk; RemoveAllLinkMarkup saves
// even a text that had no links. The displayed lines and the index of `text` are not touched.
[[nodiscard]] LinkEditResult AddLinkMarkup(const ArticleText& text, const LinkSpan& span);
[[nodiscard]] LinkEditResult RemoveLinkMarkup(const ArticleText& text, int n);
[[nodiscard]] LinkEditResult RemoveAllLinkMarkup(const ArticleText& text);

}  // namespace viewer

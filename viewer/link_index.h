// The links of an article text and the spans that the text search found in it.
//
// A link is kept as a span of the displayed text (markup removed) with its target name; the
// same record serves the article window as a marked span that is not yet a link. Lines are
// 0-based, columns 1-based. An `end_column` is a running column: counted from the start of the
// span's first line, so a span that runs over later lines has an `end_column` beyond the length
// of its first line (the sum of the lengths of the lines before the end line, plus the column
// on the end line).
//
// Both lists stay in ascending order of `key`, (`line` + 1) * 1000 + `start_column`, which
// orders by line and then by column because displayed lines hold at most 255 characters. The
// position of a link in the list is its link number: the article window's current link, and the
// number by which the stored text's markup is found again (see link_editing.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

// (line + 1) * 1000 + start_column, saturated to the 32-bit range so that no line index, however
// large, overflows.
std::int32_t SpanKey(std::int32_t line, std::int32_t start_column);

struct LinkSpan {
  std::int32_t line = 0;
  std::int32_t start_column = 0;
  std::int32_t end_column = 0;  // running column of the last visible character
  std::string target;           // target name; empty for a mark that is not yet a link
  std::int32_t key = 0;

  bool operator==(const LinkSpan&) const = default;
};

// An occurrence found by the text search; always within one line, so `end_column` is an
// ordinary column.
struct FoundSpan {
  std::int32_t line = 0;
  std::int32_t start_column = 0;
  std::int32_t end_column = 0;
  std::int32_t key = 0;

  bool operator==(const FoundSpan&) const = default;
};

class LinkIndex {
 public:
  // Sets the span's key and inserts it in key order, after every entry of an equal key.
  void AddLink(LinkSpan span);
  // Removes link n and closes the gap; does nothing when n is not a link number.
  void DeleteLink(int n);
  void ClearLinks();
  // Copies link n into *out and returns true. When n is not a link number, returns false and
  // leaves *out as it was.
  bool GetLink(int n, LinkSpan* out) const;
  int link_count() const { return static_cast<int>(links_.size()); }
  const std::vector<LinkSpan>& links() const { return links_; }

  // As AddLink, for the spans of the text search.
  void AddHit(FoundSpan span);
  void ClearHits();
  // As GetLink.
  bool GetHit(int n, FoundSpan* out) const;
  int hit_count() const { return static_cast<int>(hits_.size()); }
  const std::vector<FoundSpan>& hits() const { return hits_; }

 private:
  std::vector<LinkSpan> links_;
  std::vector<FoundSpan> hits_;
};

}  // namespace viewer

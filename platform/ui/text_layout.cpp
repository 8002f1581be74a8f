#include "platform/ui/text_layout.h"

namespace ui {

namespace {

constexpr char kCentre = 3;
constexpr char kCr = 13;
constexpr char kLf = 10;

bool IsBreak(char c) { return c == kCr || c == kLf; }

}  // namespace

std::vector<TextLine> LayoutText(std::string_view text, int width, int max_lines) {
  std::vector<TextLine> lines;
  if (width <= 0) return lines;
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t p = 0;
  bool centre = false;
  bool line_start = true;  // at the start of a paragraph, where byte 3 counts
  while (p < text.size() && static_cast<int>(lines.size()) < max_lines) {
    if (line_start && text[p] == kCentre) {
      centre = true;
      ++p;
    }
    line_start = false;
    // The longest run from p that fits: whole words while they fit, else a cut word.
    std::size_t end = p;  // end of the last whole word that fits
    std::size_t q = p;
    while (q < text.size() && !IsBreak(text[q])) {
      std::size_t word_end = q;
      while (word_end < text.size() && text[word_end] == ' ') ++word_end;
      while (word_end < text.size() && text[word_end] != ' ' && !IsBreak(text[word_end])) {
        ++word_end;
      }
      if (word_end - p > w) break;
      end = word_end;
      q = word_end;
    }
    bool wrapped = q < text.size() && !IsBreak(text[q]);
    if (wrapped && end == p) end = p + w;  // one word wider than the view: cut it
    std::string_view line = text.substr(p, end - p);
    int indent = centre ? static_cast<int>((w - line.size()) / 2) : 0;
    lines.push_back({indent, line});
    p = end;
    // Spaces where the line wrapped belong to neither line.
    while (p < text.size() && text[p] == ' ') ++p;
    if (p < text.size() && IsBreak(text[p])) {
      if (text[p] == kCr && p + 1 < text.size() && text[p + 1] == kLf) ++p;
      ++p;
      centre = false;
      line_start = true;
    }
  }
  return lines;
}

}  // namespace ui

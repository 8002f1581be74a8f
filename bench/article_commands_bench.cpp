// The article view's commands that run over the whole text must take time in proportion to its
// size: the link check runs on every repeat of a held mouse button, and the text search on every
// search. Each is timed on the largest text a store holds (16,380 lines, a link in every fourth
// line) and on half of it; exits 1 when doubling the text more than 2.5-folds a time, or when
// one link check on the largest text takes longer than a mouse repeat's 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "viewer/link_index.h"
#include "viewer/mark_span.h"
#include "viewer/text_search.h"

namespace {

using namespace streams::literals;
using Clock = std::chrono::steady_clock;

constexpr double kMaxRatio = 2.5;
constexpr double kMaxLinkCheckMs = 50;
constexpr int kLargest = 16380;

struct Text {
  std::vector<std::string> lines;
  std::vector<viewer::LinkSpan> links;
};

// Prose of some 70 characters a line, Cyrillic and Latin, a link on columns 5-12 of every
// fourth line, and the word searched for in every fiftieth.
Text MakeText(int line_count) {
  const std::string words[] = {std::string("статья "_cp), "text ",
                               std::string("поиск "_cp),  "pattern ",
                               std::string("ссылка "_cp), "entry "};
  Text text;
  for (int i = 0; i < line_count; ++i) {
    std::string line;
    for (int w = 0; line.size() < 70; ++w) line += words[(i + w) % 6];
    if (i % 50 == 7) line += "needle";
    text.lines.push_back(std::move(line));
    if (i % 4 == 0) {
      viewer::LinkSpan link;
      link.line = i;
      link.start_column = 5;
      link.end_column = 12;
      link.target = "T";
      text.links.push_back(link);
    }
  }
  return text;
}

// Microseconds per call of `run`, the best of a few batches.
template <typename Run>
double Best(Run run) {
  double best = 1e300;
  for (int batch = 0; batch < 5; ++batch) {
    constexpr int kCalls = 20;
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) run();
    const std::chrono::duration<double, std::micro> took = Clock::now() - start;
    best = std::min(best, took.count() / kCalls);
  }
  return best;
}

// A mark near the end of the text, clear of every link: the check has to pass them all.
double LinkCheckTime(const Text& text, bool* passed) {
  viewer::LinkSpan mark;
  mark.line = static_cast<std::int32_t>(text.lines.size()) - 2;
  mark.start_column = 20;
  mark.end_column = 40;
  return Best([&] { *passed = viewer::MarkPassesLinkCheck(text.lines, text.links, mark); });
}

double SearchTime(const Text& text, std::size_t* found) {
  return Best([&] { *found = viewer::FindText(text.lines, "NEEDLE").size(); });
}

}  // namespace

int main() {
  const Text half = MakeText(kLargest / 2);
  const Text full = MakeText(kLargest);
  bool passed_half = false, passed_full = false;
  std::size_t found_half = 0, found_full = 0;
  // In turns, the best of each, so that a machine busy for a moment sways neither side.
  double check_half = 1e300, check_full = 1e300, search_half = 1e300, search_full = 1e300;
  for (int turn = 0; turn < 4; ++turn) {
    check_half = std::min(check_half, LinkCheckTime(half, &passed_half));
    check_full = std::min(check_full, LinkCheckTime(full, &passed_full));
    search_half = std::min(search_half, SearchTime(half, &found_half));
    search_full = std::min(search_full, SearchTime(full, &found_full));
  }
  if (!passed_half || !passed_full || found_half == 0 || found_full != 2 * found_half) {
    std::printf("article_commands_bench: wrong results\n");
    return 1;
  }
  const double check_ratio = check_full / check_half;
  const double search_ratio = search_full / search_half;
  std::printf("link check: %d lines %.0f us, %d lines %.0f us, ratio %.2f (target <= %.1f)\n",
              kLargest / 2, check_half, kLargest, check_full, check_ratio, kMaxRatio);
  std::printf("text search: %d lines %.0f us, %d lines %.0f us, ratio %.2f (target <= %.1f)\n",
              kLargest / 2, search_half, kLargest, search_full, search_ratio, kMaxRatio);
  const bool ok =
      check_ratio <= kMaxRatio && search_ratio <= kMaxRatio && check_full / 1000 <= kMaxLinkCheckMs;
  return ok ? 0 : 1;
}

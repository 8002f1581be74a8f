// Opening an article must take time in proportion to its size: the parse of the link markup may
// not rescan the text for each brace. Opens an article of 5,000 lines with 1,000 links and one
// of 10,000 lines with 2,000 links from memory and prints the ratio of the two times; exits 1
// when doubling the article more than 2.2-folds the time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "viewer/article_text.h"

namespace {

using namespace streams::literals;
using Clock = std::chrono::steady_clock;

constexpr double kMaxRatio = 2.2;

// Stored lines of a plausible article: prose of some 70 characters a line, Cyrillic and Latin,
// one link in every fifth line (every tenth link running over two lines), and now and then a
// brace that stays ordinary text.
std::vector<std::string> MakeArticle(int line_count) {
  const std::string words[] = {std::string("статья "_cp), "text ",
                               std::string("ссылка "_cp), "line ",
                               std::string("поиск "_cp),  "entry "};
  std::vector<std::string> lines;
  lines.reserve(line_count);
  for (int i = 0; i < line_count; ++i) {
    std::string line;
    for (int w = 0; line.size() < 60; ++w) line += words[(i + w) % 6];
    const int link = i / 5;
    if (i % 5 == 0 && link % 10 == 9) {
      line += "{over the end of the line";  // its bar and target follow on the next line
    } else if (i % 5 == 1 && (link % 10) == 9) {
      line = "and on|ART" + std::to_string(link) + "} " + line;
    } else if (i % 5 == 0) {
      line += " {see this|ART" + std::to_string(link) + "}.";
    } else if (i % 50 == 3) {
      line += " {a} ";  // no bar: stays as it is
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Hands out a copy of the stored text made just before, so that the time measured is the one of
// opening and parsing, not of copying lines in memory, and both sizes start from a warm cache.
class TextSourceForBench : public viewer::TextSource {
 public:
  std::vector<std::string> copy;

  std::optional<std::vector<std::string>> LoadText(viewer::ArticleNo) override {
    return std::move(copy);
  }
  streams::Status SaveText(const std::vector<std::string>&, viewer::ArticleNo,
                           const std::string&) override {
    return streams::Status::Ok();
  }
  std::string Title(viewer::ArticleNo) override { return "Bench"; }
};

// The time of one opening in microseconds, averaged over a batch; -1 when an opening found
// another number of links.
double BatchTime(const std::vector<std::string>& stored, int expected_links) {
  constexpr int kRounds = 30;
  TextSourceForBench source;
  std::chrono::duration<double, std::micro> total{0};
  for (int round = 0; round < kRounds; ++round) {
    source.copy = stored;
    const auto start = Clock::now();
    viewer::ArticleText text = viewer::ArticleText::Open(source, "texts.res", 1);
    total += Clock::now() - start;
    if (text.link_index().link_count() != expected_links) return -1;
  }
  return total.count() / kRounds;
}

}  // namespace

int main() {
  const std::vector<std::string> small = MakeArticle(5000);
  const std::vector<std::string> large = MakeArticle(10000);
  const int small_links = 1000;
  const int large_links = 2000;
  // The sizes take turns, so that a busy machine slows both alike; the ratio is the median of
  // the ratios of neighbouring batches, the times the best batch of each size.
  double small_time = 1e300;
  double large_time = 1e300;
  std::vector<double> ratios;
  for (int batch = 0; batch < 15; ++batch) {
    const double s = BatchTime(small, small_links);
    const double l = BatchTime(large, large_links);
    if (s < 0 || l < 0) {
      std::printf("article_open: the parse did not find the links of the article\n");
      return 1;
    }
    small_time = std::min(small_time, s);
    large_time = std::min(large_time, l);
    ratios.push_back(l / s);
  }
  std::sort(ratios.begin(), ratios.end());
  const double ratio = ratios[ratios.size() / 2];
  std::printf("article_open: 5000 lines, %d links: %.1f us\n", small_links, small_time);
  std::printf("article_open: 10000 lines, %d links: %.1f us\n", large_links, large_time);
  std::printf("article_open: ratio %.2f (at most %.1f)\n", ratio, kMaxRatio);
  return ratio <= kMaxRatio ? 0 : 1;
}

// Opening an article in the article view and drawing it must grow with the article's size and
// not with where the view stands in it: the view finds the first span of its top line by binary
// search instead of walking from the first link on every draw.
//
// Opens articles of 5,000 lines with 1,000 links and of 10,000 lines with 2,000 links into an
// article view on a headless screen and draws them (ratio of the two: at most 2.2), and draws the
// larger one at its top and at its last page (ratio: at most 2). Exits 1 when either is missed.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/desktop.h"
#include "platform/ui/program.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/window.h"
#include "viewer/article_text.h"
#include "viewer/article_view.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxSizeRatio = 2.2;
constexpr double kMaxPlaceRatio = 2.0;

// One link in every fifth line; every tenth link runs over the end of its line.
std::vector<std::string> StoredArticle(int lines) {
  std::vector<std::string> stored;
  stored.reserve(static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    std::string line = "Line " + std::to_string(i) + " of an article that goes on for a while, ";
    if (i % 5 == 0 && (i / 5) % 10 == 9) {
      line += "{a link over";
    } else if (i % 5 == 1 && (i / 5) % 10 == 9) {
      line = "two lines|n" + std::to_string(i) + "} " + line;
    } else if (i % 5 == 0) {
      line += "see {here|n" + std::to_string(i) + "}.";
    }
    stored.push_back(std::move(line));
  }
  return stored;
}

// Hands out a copy made before the clock starts, so that what is timed is the opening, the parse
// and the draw, not the copying of lines in memory.
class Texts : public viewer::TextSource {
 public:
  std::vector<std::string> stored;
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

struct Bench {
  ui::TestScreen screen{80, 25};
  ui::Program program{screen};

  // Microseconds for opening the text into a new view and drawing it once; the best of a batch.
  double OpenAndDraw(Texts& texts, int expected_links) {
    double best = 1e300;
    for (int round = 0; round < 20; ++round) {
      texts.copy = texts.stored;
      const auto start = Clock::now();
      auto view = std::make_unique<viewer::ArticleView>(
          ui::Rect(1, 1, 75, 19), nullptr, nullptr,
          viewer::ArticleText::Open(texts, "texts.res", 1), viewer::ArticleViewServices{});
      viewer::ArticleView* shown = program.desktop()->Insert(std::move(view));
      shown->Draw();
      best =
          std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      if (shown->text().link_index().link_count() != expected_links) return -1;
      program.desktop()->Destroy(shown);
    }
    return best;
  }

  // Microseconds for one draw at top line `top`; the best of a batch.
  double DrawAt(viewer::ArticleView& view, int top) {
    view.ScrollTo(0, top);
    double best = 1e300;
    for (int round = 0; round < 200; ++round) {
      const auto start = Clock::now();
      view.Draw();
      best =
          std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return best;
  }
};

// Times a and b in turns, so that a busy machine slows both alike: the best time of each and the
// median ratio b / a of neighbouring runs. Nullopt when a run reports failure (a negative time).
struct Comparison {
  double a = 1e300;
  double b = 1e300;
  double ratio = 0;
};
std::optional<Comparison> Compare(const std::function<double()>& a,
                                  const std::function<double()>& b) {
  Comparison c;
  std::vector<double> ratios;
  for (int batch = 0; batch < 7; ++batch) {
    const double ta = a();
    const double tb = b();
    if (ta < 0 || tb < 0) return std::nullopt;
    c.a = std::min(c.a, ta);
    c.b = std::min(c.b, tb);
    ratios.push_back(tb / ta);
  }
  std::sort(ratios.begin(), ratios.end());
  c.ratio = ratios[ratios.size() / 2];
  return c;
}

}  // namespace

int main() {
  // Blocks of a few hundred kilobytes (the larger article's link list) would otherwise be mapped
  // and unmapped afresh in every round, and the page faults would be timed with the view.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  Bench bench;
  Texts small, large;
  small.stored = StoredArticle(5000);
  large.stored = StoredArticle(10000);

  const std::optional<Comparison> sizes = Compare([&] { return bench.OpenAndDraw(small, 1000); },
                                                  [&] { return bench.OpenAndDraw(large, 2000); });
  if (!sizes.has_value()) {
    std::printf("article_store: the view did not get the article's links\n");
    return 1;
  }

  large.copy = large.stored;
  auto* view = bench.program.desktop()->Insert(std::make_unique<viewer::ArticleView>(
      ui::Rect(1, 1, 75, 19), nullptr, nullptr, viewer::ArticleText::Open(large, "texts.res", 1),
      viewer::ArticleViewServices{}));
  const int last_page = 10000 - view->size().y;
  const Comparison places = *Compare([&] { return bench.DrawAt(*view, 0); },
                                     [&] { return bench.DrawAt(*view, last_page); });

  std::printf("article_store: open and draw, 5000 lines, 1000 links: %.1f us\n", sizes->a);
  std::printf("article_store: open and draw, 10000 lines, 2000 links: %.1f us\n", sizes->b);
  std::printf("article_store: size ratio %.2f (at most %.1f)\n", sizes->ratio, kMaxSizeRatio);
  std::printf("article_store: draw at the top %.2f us, at the last page %.2f us\n", places.a,
              places.b);
  std::printf("article_store: place ratio %.2f (at most %.1f)\n", places.ratio, kMaxPlaceRatio);
  return sizes->ratio <= kMaxSizeRatio && places.ratio <= kMaxPlaceRatio ? 0 : 1;
}

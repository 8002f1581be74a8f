// The editor's gap buffer against a plain string doing the same edits.
#include "platform/ui/gap_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ui {
namespace {

TEST(GapBuffer, ReplacesLikeAStringWhereverTheGapStands) {
  struct Case {
    std::size_t from, to;
    std::string text;
    std::string expected;
  };
  // One buffer through all the steps: the gap moves back and forth between them.
  const Case cases[] = {
      {0, 0, "hello world", "hello world"},
      {5, 5, ",", "hello, world"},
      {0, 1, "H", "Hello, world"},
      {12, 12, "!", "Hello, world!"},
      {7, 12, "there", "Hello, there!"},
      {3, 9, "", "Helere!"},
      {100, 200, "?", "Helere!?"},  // past the end: clamped to an append
      {4, 2, "", "Helere!?"},       // a reversed range is empty
      {0, 8, "", ""},
  };
  GapBuffer buffer;
  for (const Case& c : cases) {
    buffer.Replace(c.from, c.to, c.text);
    EXPECT_EQ(buffer.Text(), c.expected) << c.from << ".." << c.to << " by " << c.text;
    EXPECT_EQ(buffer.size(), c.expected.size());
    EXPECT_EQ(std::string(buffer.BeforeGap()) + std::string(buffer.AfterGap()), c.expected);
  }
}

TEST(GapBuffer, RandomEditsAgreeWithAStringAndSubstringsCrossTheGap) {
  std::mt19937 random(866);
  GapBuffer buffer;
  std::string model;
  for (int step = 0; step < 3000; ++step) {
    const std::size_t n = model.size();
    std::size_t from = n == 0 ? 0 : random() % (n + 1);
    std::size_t to = std::min(n, from + random() % 40);
    std::string text(random() % 300 == 0 ? 2000 : random() % 12, 'a' + step % 26);
    buffer.Replace(from, to, text);
    model.replace(from, to - from, text);
    ASSERT_EQ(buffer.size(), model.size()) << "step " << step;
    if (model.empty()) continue;
    const std::size_t a = random() % model.size();
    const std::size_t b = a + random() % (model.size() - a + 1);
    ASSERT_EQ(buffer.Substr(a, b), model.substr(a, b - a)) << "step " << step;
    ASSERT_EQ(buffer[a], model[a]);
  }
  EXPECT_EQ(buffer.Text(), model);
}

}  // namespace
}  // namespace ui

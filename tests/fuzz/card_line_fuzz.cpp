// The line parser of `vantdb cards import` over arbitrary lines: it reads a card or says why
// not, and a card it reads formats to a line that reads back as the same card.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/vantdb/card_exchange.h"

namespace {

bool SameCard(const vantdb::CardLine& a, const vantdb::CardLine& b) {
  return a.topic == b.topic && a.article_no == b.article_no && a.title == b.title &&
         a.info1 == b.info1 && a.info2 == b.info2 && a.mark_first == b.mark_first &&
         a.mark_second == b.mark_second && a.date == b.date;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantdb::CardLine card;
  std::string error;
  if (!vantdb::ParseCardLine(fuzz::Bytes(data, size), &card, &error)) {
    if (error.empty()) fuzz::Broken("a refused line without a reason");
    return 0;
  }
  const std::string line = vantdb::FormatCardLine(card);
  // The card file's lines and columns hold: no text may break them.
  if (line.find_first_of("\r\n") != std::string::npos)
    fuzz::Broken("a line end in a formatted card");
  vantdb::CardLine again;
  if (!vantdb::ParseCardLine(line, &again, &error) || !SameCard(card, again))
    fuzz::Broken("a formatted card reads back as another");
  if (vantdb::FormatCardLine(again) != line)
    fuzz::Broken("a card read back formats to another line");
  return 0;
}

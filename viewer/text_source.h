// Where an article text comes from and goes back to: one text container of the article text
// store with its index table ("texts.res" with "texts", or the private additions).
//
// The viewer reaches the store only through this interface, so that the store can change its
// files and tables without the viewer noticing, and tests can hand in texts from memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/streams/status.h"

namespace viewer {

using ArticleNo = std::int32_t;

class TextSource {
 public:
  virtual ~TextSource() = default;

  // The stored lines of the text, markup included; the caller owns them. An article without a
  // stored text yields one line holding a single space. Nothing when another user has locked
  // the text's row (the store has told the user who holds it).
  virtual std::optional<std::vector<std::string>> LoadText(ArticleNo article_number) = 0;

  // Replaces the stored lines of the text, each of at most 255 characters. On failure the
  // stored text is the one before the call.
  virtual streams::Status SaveText(const std::vector<std::string>& lines, ArticleNo article_number,
                                   const std::string& title) = 0;

  // The article's title from the index table; empty when the table has no row for it.
  virtual std::string Title(ArticleNo article_number) = 0;
};

}  // namespace viewer

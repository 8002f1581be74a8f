#include "viewer/article_text.h"

#include <utility>

#include "viewer/link_markup.h"

namespace viewer {

ArticleText ArticleText::Open(TextSource& source, std::string container_name,
                              ArticleNo article_number, const MessageReporter& report) {
  ArticleText text(source, std::move(container_name), article_number);
  std::optional<std::vector<std::string>> stored = source.LoadText(article_number);
  if (!stored) {
    // Neither title nor links: the object only tells that the text could not be had.
    if (report) report(kLockedTextMessage);
    return text;
  }
  text.loaded_ = true;
  text.title_ = source.Title(article_number);
  text.lines_ = std::move(*stored);
  ParseLinkMarkup(text.lines_, text.link_index_);
  return text;
}

}  // namespace viewer

#include "viewer/article_text.h"

#include <utility>

#include "viewer/link_markup.h"

namespace viewer {

ArticleText ArticleText::open(TextSource& source, std::string containerName,
                              ArticleNo articleNumber, const MessageReporter& report) {
  ArticleText text(source, std::move(containerName), articleNumber);
  std::optional<std::vector<std::string>> stored = source.LoadText(articleNumber);
  if (!stored) {
    // Neither title nor links: the object only tells that the text could not be had.
    if (report) report(kLockedTextMessage);
    return text;
  }
  text.loaded_ = true;
  text.title_ = source.Title(articleNumber);
  text.lines_ = std::move(*stored);
  ParseLinkMarkup(text.lines_, text.linkIndex_);
  return text;
}

}  // namespace viewer

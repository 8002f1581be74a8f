// An opened article text: its displayed lines (markup removed), its title and its links.
//
// Opening loads the stored lines through a TextSource and parses their markup. It always gives
// an object; `loaded()` says whether the text was there. A text whose row another user has
// locked is not loaded: the reporter hears string number kLockedTextMessage of the program's
// string list, which the program shows as an error box with an OK button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "viewer/link_index.h"
#include "viewer/text_source.h"

namespace viewer {

// String 206 of the program's string list: the text is locked by another user.
inline constexpr int kLockedTextMessage = 206;

// Shows the program's string of the given number to the user.
using MessageReporter = std::function<void(int stringNumber)>;

class ArticleText {
 public:
  // Loads and parses text `articleNumber` of `source`. The source is not owned and must outlive
  // the object (the link editing and the reopening after navigation use it again). `report` may
  // be empty.
  static ArticleText open(TextSource& source, std::string containerName, ArticleNo articleNumber,
                          const MessageReporter& report = {});

  ArticleText(ArticleText&&) = default;
  ArticleText& operator=(ArticleText&&) = default;
  ArticleText(const ArticleText&) = delete;
  ArticleText& operator=(const ArticleText&) = delete;

  bool loaded() const { return loaded_; }
  // The displayed lines; empty when not loaded.
  const std::vector<std::string>& lines() const { return lines_; }
  // Empty when not loaded or when the index table has no row for the article.
  const std::string& title() const { return title_; }
  // The article window retitles a private addition; the new title is what link editing stores.
  void setTitle(std::string title) { title_ = std::move(title); }
  // The links and found spans; an empty index when not loaded.
  LinkIndex& linkIndex() { return linkIndex_; }
  const LinkIndex& linkIndex() const { return linkIndex_; }

  TextSource& source() const { return *source_; }
  const std::string& containerName() const { return containerName_; }
  ArticleNo articleNumber() const { return articleNumber_; }

 private:
  ArticleText(TextSource& source, std::string containerName, ArticleNo articleNumber)
      : source_(&source), containerName_(std::move(containerName)), articleNumber_(articleNumber) {}

  TextSource* source_;  // not owned
  std::string containerName_;
  ArticleNo articleNumber_;
  bool loaded_ = false;
  std::string title_;
  std::vector<std::string> lines_;
  LinkIndex linkIndex_;
};

}  // namespace viewer

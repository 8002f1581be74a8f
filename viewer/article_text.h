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
using MessageReporter = std::function<void(int string_number)>;

class ArticleText {
 public:
  // Loads and parses text `article_number` of `source`. The source is not owned and must outlive
  // the object (the link editing and the reopening after navigation use it again). `report` may
  // be empty.
  static ArticleText Open(TextSource& source, std::string container_name, ArticleNo article_number,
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
  void set_title(std::string title) { title_ = std::move(title); }
  // The links and found spans; an empty index when not loaded.
  LinkIndex& link_index() { return link_index_; }
  const LinkIndex& link_index() const { return link_index_; }

  TextSource& source() const { return *source_; }
  const std::string& container_name() const { return container_name_; }
  ArticleNo article_number() const { return article_number_; }

 private:
  ArticleText(TextSource& source, std::string container_name, ArticleNo article_number)
      : source_(&source),
        container_name_(std::move(container_name)),
        article_number_(article_number) {}

  TextSource* source_;  // not owned
  std::string container_name_;
  ArticleNo article_number_;
  bool loaded_ = false;
  std::string title_;
  std::vector<std::string> lines_;
  LinkIndex link_index_;
};

}  // namespace viewer

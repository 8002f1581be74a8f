// A text container in memory for the viewer's tests: stored lines by article number, titles,
// rows that another user has locked, and a record of every load and save.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "viewer/text_source.h"

namespace viewer {

class FakeTextSource : public TextSource {
 public:
  struct Save {
    std::vector<std::string> lines;
    ArticleNo article_number;
    std::string title;
  };

  std::map<ArticleNo, std::vector<std::string>> texts;
  std::map<ArticleNo, std::string> titles;
  std::set<ArticleNo> locked;
  bool fail_saves = false;

  std::vector<ArticleNo> loads;
  std::vector<ArticleNo> title_lookups;
  std::vector<Save> saves;

  std::optional<std::vector<std::string>> LoadText(ArticleNo article_number) override {
    loads.push_back(article_number);
    if (locked.count(article_number)) return std::nullopt;
    auto it = texts.find(article_number);
    if (it == texts.end()) return std::vector<std::string>{" "};
    return it->second;
  }

  streams::Status SaveText(const std::vector<std::string>& lines, ArticleNo article_number,
                           const std::string& title) override {
    if (fail_saves) return streams::Status::IoError("write texts.res", 28);
    saves.push_back({lines, article_number, title});
    texts[article_number] = lines;
    return streams::Status::Ok();
  }

  std::string Title(ArticleNo article_number) override {
    title_lookups.push_back(article_number);
    auto it = titles.find(article_number);
    return it == titles.end() ? std::string() : it->second;
  }
};

}  // namespace viewer

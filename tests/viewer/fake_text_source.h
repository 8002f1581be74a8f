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
    ArticleNo articleNumber;
    std::string title;
  };

  std::map<ArticleNo, std::vector<std::string>> texts;
  std::map<ArticleNo, std::string> titles;
  std::set<ArticleNo> locked;
  bool failSaves = false;

  std::vector<ArticleNo> loads;
  std::vector<ArticleNo> titleLookups;
  std::vector<Save> saves;

  std::optional<std::vector<std::string>> LoadText(ArticleNo articleNumber) override {
    loads.push_back(articleNumber);
    if (locked.count(articleNumber)) return std::nullopt;
    auto it = texts.find(articleNumber);
    if (it == texts.end()) return std::vector<std::string>{" "};
    return it->second;
  }

  streams::Status SaveText(const std::vector<std::string>& lines, ArticleNo articleNumber,
                           const std::string& title) override {
    if (failSaves) return streams::Status::IoError("write texts.res", 28);
    saves.push_back({lines, articleNumber, title});
    texts[articleNumber] = lines;
    return streams::Status::Ok();
  }

  std::string Title(ArticleNo articleNumber) override {
    titleLookups.push_back(articleNumber);
    auto it = titles.find(articleNumber);
    return it == titles.end() ? std::string() : it->second;
  }
};

}  // namespace viewer

// The article window and Open article: every article the program shows, from a topic list, a
// search result or a private addition, opens through OpenArticle into an ArticleWindow.
//
//   ArticleWindowContext context = ...;          // link names, string 206, the two hooks
//   OpenArticle(*app.desktop(), std::move(source), "texts.res",
//               {.article = n, .list_index = i, .topic_command = 10000 + t, .return_to_list = true,
//                .help_ctx = kTextsHelpCtx},
//               context);
//
// The window is 78 x 20, centred, selectable and tileable, without a number; its title is the
// article's. Inside, 2 columns from each side and 1 row from top and bottom, an ArticleView with
// the window's standard bars, both taking the keyboard. Its ten palette entries map to the
// application's 64-73 (frame and bars 64-68, the view's five colours 69-73).
//
// A window opened from a topic list brings that list back when it is closed, focused on the card
// it came from: the context's return_to_list hook runs after the window is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/group.h"
#include "platform/ui/window.h"
#include "shell/commands.h"
#include "viewer/article_text.h"
#include "viewer/article_view.h"
#include "viewer/text_source.h"

namespace shell {

class ShellApplication;

// What every article window of a run shares.
struct ArticleWindowContext {
  viewer::ArticleViewServices view;
  // Broadcast 175: opens that article from "private.res" (help context 161, no list to return
  // to). Unset: the broadcast is consumed and nothing opens.
  std::function<void(viewer::ArticleNo article)> open_private_addition;
  // After a window opened from a topic list is gone (or its article could not be opened): shows
  // the list of `topic_command` again, card `list_index` focused.
  std::function<void(std::uint16_t topic_command, int list_index)> return_to_list;
};

// Where an article is opened from.
struct ArticleOrigin {
  viewer::ArticleNo article = 0;
  int list_index = 0;
  std::uint16_t topic_command = 0;  // 10000 + topic; 0 when not from a topic list
  bool return_to_list = false;
  std::uint16_t help_ctx = kTextsHelpCtx;
};

class ArticleWindow : public ui::Window {
 public:
  static constexpr ui::Point kSize{78, 20};

  // A window on `text`, which must be loaded from `source`; the window owns both. The context
  // is copied.
  ArticleWindow(std::unique_ptr<viewer::TextSource> source, viewer::ArticleText text,
                const ArticleOrigin& origin, ArticleWindowContext context);
  ~ArticleWindow() override;

  viewer::ArticleView* view() const { return view_; }
  // The article shown now (following links changes it).
  viewer::ArticleNo article_number() const { return view_->text().article_number(); }
  int list_index() const { return origin_.list_index; }
  std::uint16_t topic_command() const { return origin_.topic_command; }
  bool return_to_list() const { return origin_.return_to_list; }

  // Destroys the window (when it agrees), then brings back the topic list it came from.
  void Close() override;
  void HandleEvent(ui::Event& event) override;
  ui::Palette GetPalette() const override;

 private:
  std::unique_ptr<viewer::TextSource> source_;
  ArticleOrigin origin_;
  ArticleWindowContext context_;
  viewer::ArticleView* view_ = nullptr;  // a subview
};

// Open article: loads `origin.article` from `source` (container `container_name`, "texts.res" or
// "private.res"); when it loaded, inserts an ArticleWindow on it into `desktop` and returns it.
// When it did not (another station locked the text, string 206 has been shown): a warning box
// "Статья не найдена." with a Cancel button, then, when the origin returns to a list, the
// context's return_to_list; returns null.
ArticleWindow* OpenArticle(ui::Group& desktop, std::unique_ptr<viewer::TextSource> source,
                           const std::string& container_name, const ArticleOrigin& origin,
                           const ArticleWindowContext& context);

// Connects the article windows to the program, after the application is built and before it
// runs: the hooks open_article (Open article on the program's desktop; the new view becomes
// CurrentArticleView) and history_of (the enabling of 170 and 171 from the view's history). Link
// targets resolve through "filename"; string 206 shows in an error box with an OK button; a
// window from a topic list brings it back through ShowTopicListAndOpen. Private additions come
// from "private.res" in the program's directory, indexed by "privtexts", whose cursor is opened
// at the first private addition (a database without the table: the store says that private
// additions cannot be stored, and the addition shows as one blank line).
void InstallArticleWindows(ShellApplication& app);

}  // namespace shell

// A window shaped like the article window for the viewer's headless tests: 78 x 20, centred,
// the view 2 columns and 1 row in, the standard bars taking the keyboard, its ten entries on the
// application's 64-73.
#pragma once

#include <memory>
#include <utility>

#include "platform/ui/scroll_bar.h"
#include "platform/ui/window.h"
#include "viewer/article_view.h"

namespace viewer::testing {

class TestArticleWindow : public ui::Window {
 public:
  TestArticleWindow(ArticleText text, ArticleViewServices services)
      : ui::Window(ui::Rect(0, 0, 78, 20), "", ui::kWnNoNumber) {
    SetOptions(options() | ui::kOfCentered);
    ui::ScrollBar* h = StandardScrollBar(ui::kSbHorizontal | ui::kSbHandleKeyboard);
    ui::ScrollBar* v = StandardScrollBar(ui::kSbVertical | ui::kSbHandleKeyboard);
    ui::Rect interior = GetExtent();
    interior.Grow(-2, -1);
    view =
        Insert(std::make_unique<ArticleView>(interior, h, v, std::move(text), std::move(services)));
    SetTitle(view->text().title());
  }
  ui::Palette GetPalette() const override { return "\x40\x41\x42\x43\x44\x45\x46\x47\x48\x49"; }

  ArticleView* view = nullptr;
};

}  // namespace viewer::testing

/*
 * Binds the table-backed services of the article commands to open cursors, each as a closure that
 * keeps the cursor's pointer and passes its call on.
 */
#include "viewer/article_commands.h"

#include "model/article_names.h"
#include "viewer/link_target_dialog.h"
#include "viewer/reference_list.h"

namespace viewer {

void FillTableCommandServices(ArticleCommandServices& services, tables::Cursor* numfile,
                              tables::Cursor* infto, tables::Cursor* texts, tables::Cursor* carts) {
  if (numfile != nullptr) {
    services.file_of_article_no = [numfile](ArticleNo article) {
      return model::FileOfArticleNo(*numfile, article);
    };
  }
  if (infto != nullptr) {
    // The service returns nothing, so a caller never sees the result of AddReference.
    services.add_reference = [infto](ArticleNo referring, std::string_view title,
                                     ArticleNo referenced) {
      (void)model::AddReference(*infto, referring, title, referenced);
    };
    services.remove_reference = [infto](ArticleNo referring, ArticleNo referenced) {
      model::RemoveReference(*infto, referring, referenced);
    };
    // The list needs both cursors: with infto but no texts, adding and removing references work
    // and show_referrers stays unset.
    if (texts != nullptr) {
      services.show_referrers = [infto, texts](ArticleNo article) {
        viewer::ShowReferrers(*infto, *texts, article);
      };
    }
  }
  if (carts != nullptr) {
    services.pick_link_target = [carts] { return PickLinkTarget(*carts); };
  }
}

}  // namespace viewer

#include "viewer/article_commands.h"

#include "model/article_names.h"
#include "viewer/link_target_dialog.h"
#include "viewer/reference_list.h"

namespace viewer {

void FillTableCommandServices(ArticleCommandServices& services, tables::Cursor* numfile,
                              tables::Cursor* infto, tables::Cursor* texts, tables::Cursor* carts) {
  if (numfile != nullptr) {
    services.fileOfArticleNo = [numfile](ArticleNo article) {
      return model::FileOfArticleNo(*numfile, article);
    };
  }
  if (infto != nullptr) {
    services.addReference = [infto](ArticleNo referring, std::string_view title,
                                    ArticleNo referenced) {
      (void)model::AddReference(*infto, referring, title, referenced);
    };
    services.removeReference = [infto](ArticleNo referring, ArticleNo referenced) {
      model::RemoveReference(*infto, referring, referenced);
    };
    if (texts != nullptr) {
      services.showReferrers = [infto, texts](ArticleNo article) {
        viewer::ShowReferrers(*infto, *texts, article);
      };
    }
  }
  if (carts != nullptr) {
    services.pickLinkTarget = [carts] { return PickLinkTarget(*carts); };
  }
}

}  // namespace viewer

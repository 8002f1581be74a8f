/*
 * Enters the card list's stream types into a registry under their type numbers, so that stored
 * views can be loaded through it. The group function enters the model's types first and then hands
 * the registry to the view function. Each step runs only while the status so far is ok, so the
 * first failure is what the caller gets and the types after it stay unentered. Nothing here takes
 * back the types entered before the failure.
 */
#include "browse/card_list_types.h"

#include "browse/card_count_view.h"
#include "browse/card_list_dialog.h"
#include "browse/card_mark_list.h"
#include "browse/card_search_line.h"
#include "browse/card_title_list.h"
#include "model/card_list.h"
#include "model/card_mark.h"

namespace browse {

streams::Status RegisterCardListViewTypes(streams::TypeRegistry& registry) {
  streams::Status status =
      registry.Register<CardListDialog>(CardListDialog::kTypeId, "card list dialog");
  if (status.ok()) {
    status = registry.Register<CardTitleList>(CardTitleList::kTypeId, "card title list");
  }
  if (status.ok()) {
    status = registry.Register<CardSearchLine>(CardSearchLine::kTypeId, "card search line");
  }
  if (status.ok()) {
    // The two mark columns are one class, so each id needs a loader of its own to fix the column:
    // 2305 builds a list on the first mark, 2306 one on the second.
    status = registry.Register(CardMarkList::kFirstTypeId, "card mark list (first)",
                               [](streams::Stream& stream) -> std::unique_ptr<streams::Streamable> {
                                 return CardMarkList::LoadFirst(stream);
                               });
  }
  if (status.ok()) {
    status = registry.Register(CardMarkList::kSecondTypeId, "card mark list (second)",
                               [](streams::Stream& stream) -> std::unique_ptr<streams::Streamable> {
                                 return CardMarkList::LoadSecond(stream);
                               });
  }
  if (status.ok()) {
    status = registry.Register<CardCountView>(CardCountView::kTypeId, "card count view");
  }
  return status;
}

streams::Status RegisterCardListTypes(streams::TypeRegistry& registry) {
  streams::Status status = model::RegisterCardMark(registry);
  if (status.ok()) status = model::RegisterCardList(registry);
  if (status.ok()) status = browse::RegisterCardListViewTypes(registry);
  return status;
}

}  // namespace browse

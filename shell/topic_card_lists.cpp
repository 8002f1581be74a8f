/*
 * Runs a topic's cards as a modal dialog in a loop: each pass builds a fresh dialog over the same
 * card list, runs it, acts on the command that closed it and repeats until an ending command
 * comes. Opening an article runs that loop first and calls the open_article hook only after the
 * list is gone, handing over the index and topic command needed to return. The application's
 * list_focus carries the focused view from one run to the next.
 */
#include "shell/topic_card_lists.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "browse/commands.h"
#include "model/text_view_mode.h"
#include "model/topic_card_set.h"
#include "model/topic_files.h"
#include "platform/ui/commands.h"
#include "platform/ui/message_box.h"
#include "shell/article_output.h"
#include "shell/article_search.h"
#include "shell/shell_application.h"
#include "widgets/message_boxes.h"

namespace shell {

namespace {

// The results after which a topic list closes.
bool EndsTopicList(std::uint16_t command) {
  // Marking and output are absent here, so after them the list shows again.
  return command == ui::kCmCancel || command == ui::kCmOK || command == browse::kCmCardEndList ||
         command == browse::kCmCardOpen;
}

}  // namespace

std::string TopicTextsFile(ShellApplication& app, std::string* error) {
  return TextsFile(app, app.state().texts_path, error);
}

TopicListResult RunTopicList(ShellApplication& app, std::uint16_t topic_command, int index) {
  TopicListResult outcome;
  outcome.index = index;
  const int topic = topic_command - model::kTopicCommandFirst;
  const std::optional<model::TopicStrings> entry =
      model::TopicEntry(topic, app.directory(), app.registry());
  if (!entry.has_value()) return outcome;

  model::TopicCardSet card_set(app.cursor(Table::kCarts), static_cast<std::int16_t>(topic),
                               BoxReporter());
  std::unique_ptr<model::CardList> list;
  {
    // The inner scope destroys the progress object before the first dialog runs.
    widgets::WindowProgress progress;
    list = card_set.LoadCards(progress);
  }
  if (list == nullptr) return outcome;
  (void)list->Prune();

  std::uint16_t ended = 0;
  do {
    std::unique_ptr<browse::CardListDialog> dialog =
        BuildCardListDialog(app, list.get(), kCardListDialogKey, &card_set, outcome.index);
    // A failure on the first pass leaves command 0; on a later pass the command of the previous
    // pass stays.
    if (dialog == nullptr || !dialog->Valid(ui::kCmValid)) break;
    dialog->SetTitle(entry->name);
    ProgramState::ListFocus& focus = app.state().list_focus;
    if (focus.topic_command == topic_command && focus.card == outcome.index) {
      // Back on the card an article was opened from: the view that had the focus then has it.
      const std::vector<ui::View*> views = dialog->Subviews();
      // The bounds check also rejects a stored position equal to the view count, which the search
      // below yields when the current view is not among the subviews.
      if (focus.view < views.size() && (views[focus.view]->options() & ui::kOfSelectable) != 0) {
        views[focus.view]->Select();
      }
    }
    ended = app.ExecuteDialog(dialog.get());
    // Read while the dialog still exists; the switch needs the card index after the dialog is
    // destroyed.
    const int focused = FocusedCard(*dialog);
    // Cleared after every run, so a saved focus survives only when this run ends in opening an
    // article.
    focus = {};
    if (ended == browse::kCmCardOpen) {
      const std::vector<ui::View*> views = dialog->Subviews();
      const auto at = std::find(views.begin(), views.end(), dialog->current());
      focus = {topic_command, focused, static_cast<std::size_t>(at - views.begin())};
    }
    dialog.reset();
    outcome.command = ended;
    switch (ended) {
      case browse::kCmCardMarked:
        // An empty list has no card to index, so the command then just shows the list again.
        if (!list->empty()) {
          (void)card_set.UpdateCard(list->At(static_cast<std::size_t>(focused)));
          outcome.index = focused;
        }
        break;
      case browse::kCmCardOutput:
        if (!list->empty()) {
          outcome.index = focused;
          const std::int32_t number = list->At(static_cast<std::size_t>(focused)).ArticleNo();
          std::string error;
          const std::string file = TopicTextsFile(app, &error);
          if (file.empty()) {
            ui::MessageBox(error, ui::kMfError | ui::kMfCancelButton);
            // Leaves the switch only: the list comes back on the same card after the error box.
            break;
          }
          viewer::StoreTextSource texts(&app.cursor(Table::kTexts), file, BoxReporter());
          const viewer::ArticleText text = LoadArticleText(app, texts, number);
          if (text.loaded()) OutputArticle(app, text.lines(), number);
        }
        break;
      case browse::kCmCardOpen:
        if (!list->empty()) {
          outcome.index = focused;
          outcome.card_number = list->At(static_cast<std::size_t>(focused)).ArticleNo();
        }
        break;
      case ui::kCmCancel:
        app.state().text_view_mode = model::text_view_mode::kMarkCopied;
        break;
      default:
        break;
    }
  } while (!EndsTopicList(ended));
  return outcome;
}

void ShowTopicListAndOpen(ShellApplication& app, std::uint16_t topic_command, int index) {
  const TopicListResult outcome = RunTopicList(app, topic_command, index);
  // Opening from an empty list also ends here, since card_number is then still 0.
  if (outcome.command != browse::kCmCardOpen || outcome.card_number == 0) return;
  if (!app.hooks().open_article) return;
  ArticleOpening opening;
  opening.cursor = &app.cursor(Table::kTexts);
  std::string error;
  opening.texts_file = TopicTextsFile(app, &error);
  if (opening.texts_file.empty()) {
    ui::MessageBox(error, ui::kMfError | ui::kMfCancelButton);
    return;
  }
  opening.article_no = outcome.card_number;
  opening.list_index = outcome.index;
  opening.topic_command = topic_command;
  opening.return_to_list = true;
  opening.help_ctx = kTextsHelpCtx;
  app.hooks().open_article(opening);
}

}  // namespace shell

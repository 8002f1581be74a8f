// BuilderApp: the application of tulmeso, the builder that vantaro starts with command 4013 (or
// that runs on its own in a database directory). It grows the database of its directory: the
// topic tree, new articles with their cards, and the cards of an article.
//
//   builder::BuilderApp app(screen);
//   if (app.Start()) app.Run();
//   return app.exit_code();
//
// Its menu bar, status line and dialogs come from "Morvalen.stl" (the keys of builder_dialogs.h);
// a missing menu bar or status line is replaced by a plain one, a missing dialog is reported when
// its command is chosen. It opens the tables with the settings of "morvalen.env" as vantaro does,
// takes the locks vantaro takes, and makes every change one transaction (article_changes.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/topic_table.h"
#include "model/card_record.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/program.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"

namespace builder {

struct BuilderOptions {
  // The database directory: "morvalen.env", "Morvalen.stl", the topic files, the tables.
  std::filesystem::path directory = ".";
  // The registry the resources load through; TypeRegistry::Default() when null. It must hold
  // RegisterBuilderTypes.
  const streams::TypeRegistry* registry = nullptr;
  // The date new cards get; the local date when unset.
  std::function<model::CardDate()> today;
};

// Enters every stream type the builder's resources use into `registry`: the framework's views
// and controls, the string list and collections, the card list dialog's views, the card fields
// dialog, the number input line, the small views and the topic outline types.
[[nodiscard]] streams::Status RegisterBuilderTypes(streams::TypeRegistry& registry);

class BuilderApp : public ui::Program {
 public:
  explicit BuilderApp(ui::BackEnd& back_end, BuilderOptions options = {});
  ~BuilderApp() override;

  // Reads "morvalen.env", opens the engine, the database and the cursors of "carts", "texts",
  // "infto", "filename" and "numfile". A failure is shown in an error box; then false, and
  // exit_code() and exit_message() say why.
  bool Start();
  int exit_code() const { return exit_code_; }
  // A line for standard error (UTF-8) when start-up failed.
  const std::string& exit_message() const { return exit_message_; }

  void GetEvent(ui::Event& event) override;
  void HandleEvent(ui::Event& event) override;

  // The three commands, for the dispatch and for tests.
  void RunTopics();
  void RunNewArticle();
  void RunEditCards();

  const BuilderTables& tables() const { return tables_; }
  const std::filesystem::path& directory() const { return options_.directory; }
  const streams::TypeRegistry& registry() const;

 private:
  struct ArticleForm;

  bool Fail(int code, std::string message);
  // A command of a running dialog that the builder carries out while the dialog stays open.
  struct DialogAction {
    std::uint16_t command;
    std::function<void()> run;
  };
  // Runs `dialog` modally. The commands of `actions` do not reach it: each runs its action, on
  // top of the dialog, which then goes on.
  std::uint16_t RunDialog(ui::View* dialog, std::vector<DialogAction> actions = {});
  // The dialog under `key` of "Morvalen.stl" as a T; null after an error box that names the key.
  template <typename T>
  std::unique_ptr<T> LoadDialog(std::string_view key);
  // The topics as the files hold them now; false after an error box.
  bool ReadTopics(TopicTable* topics);
  // Shows a change's message: an error box when it was not done, a note when it was.
  void ShowOutcome(const ChangeOutcome& outcome);
  void ShowHelp();

  // The topic tree's buttons; AddTopic gives the number of the topic it added.
  std::optional<int> AddTopic(const TopicTable& topics);
  void RenameTopic(const TopicTable& topics, int n);
  void RemoveTopic(const TopicTable& topics, int n);

  // The steps of a new article: the card's texts, its topics, then its number, name and text,
  // which EditArticle stores. Each gives false when the user goes back a step.
  bool EditNewCard(ArticleForm& form);
  bool EditArticle(ArticleForm& form);
  // The topic pick dialog over the topics of the files: *picks is the line as typed (kept when
  // the user goes back), *topics what it names. `title` replaces the dialog's own when given.
  bool PickTopics(std::string_view title, std::string* picks, std::vector<std::int16_t>* topics,
                  bool none_allowed);
  // The text of the form's source, fetched unless it was fetched for the same source already.
  bool FetchText(ArticleForm& form);
  // Runs the editor of "C:\Morvalen.cfg" on a new work file for `number`, as the article view
  // runs it; nullopt after a box.
  std::optional<std::vector<std::string>> TextFromEditor(ArticleNo number);
  std::optional<std::vector<std::string>> TextFromFile(const std::string& path);
  bool EditDate(model::CardDate* date);

  BuilderOptions options_;
  int exit_code_ = 0;
  std::string exit_message_;
  std::unique_ptr<tables::Engine> engine_;
  std::unique_ptr<tables::Database> database_;
  std::unique_ptr<tables::Cursor> cursors_[5];
  BuilderTables tables_;
  // The dialog RunDialog runs and its actions.
  ui::View* running_dialog_ = nullptr;
  std::vector<DialogAction> running_actions_;
  bool help_in_use_ = false;
};

}  // namespace builder

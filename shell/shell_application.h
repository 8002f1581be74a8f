// ShellApplication: the application object of vantaro. It opens what the whole run needs in a
// fixed order (the resource file and its strings, the engine settings, the table engine, the
// database and its five cursors), runs the event loop with the program's command dispatch and
// idle processing, and closes everything again in a fixed order.
//
//   shell::PictureBuffer picture;              // read from "Back.bin" before the screen is taken
//   shell::ShellApplication app(screen, picture);
//   if (app.Start()) app.Run();
//   return app.exit_code();
//
// Start shows the engine's error box when a step fails and then returns false with the exit
// code the step calls for. Later parts plug into the dispatch through ShellHooks: a command whose
// hook is unset is ignored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_list.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/program.h"
#include "platform/ui/window.h"
#include "shell/commands.h"
#include "shell/desktop_picture.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "widgets/free_memory_view.h"

namespace shell {

inline constexpr std::string_view kHelpFileName = "Morvalen.hlp";
inline constexpr std::string_view kPictureFileName = "Back.bin";
inline constexpr std::string_view kMenuBuilderName = "Vekodra.exe";
inline constexpr std::string_view kTreeBuilderName = "Tulmeso.exe";

// Where an article view stands in its history of visited articles.
struct HistoryPosition {
  bool at_first = true;
  bool at_last = true;
};

struct ArticleOpening;  // shell/topic_card_lists.h

// What later parts of the program plug into the dispatch. Each may stay unset.
struct ShellHooks {
  // The topic list of topic `topic` (command 10000 + topic, no Mover window open).
  std::function<void(int topic)> show_topic_list;
  // Command 4002: open the Mover window.
  std::function<void()> open_mover;
  // The keys F3, Shift+F3 and F4 wherever they are fetched (article search, search in the
  // texts, previous results). Returns true when it handled the key, which is then consumed.
  std::function<bool(std::uint16_t key_code)> search_key;
  // Open article: an article window for the article the searches and topic lists chose.
  std::function<void(const ArticleOpening& opening)> open_article;
  // The history position of the article view that answered query 3174; nullopt leaves the
  // commands 170 and 171 as they are.
  std::function<std::optional<HistoryPosition>(ui::View& article_view)> history_of;
  // Replaces the framework's help window: runs something modally on the help file (which
  // opened as a help file), at the help context. Unset: the framework's help window.
  std::function<void(const std::filesystem::path& help_file, std::uint16_t help_ctx)> run_help;
  // Replaces the clipboard window: makes a window over `bounds` and makes its editor the
  // clipboard. Unset: the framework's editor window, no file, no number, undo off. A null
  // result leaves the program without one, and command 105 then does nothing.
  std::function<std::unique_ptr<ui::Window>(const ui::Rect& bounds)> make_clipboard_window;
};

struct ShellOptions {
  // The directory of the program's files ("morvalen.env", the resources, the database).
  std::filesystem::path directory = ".";
  // The stream registry the resources load through; TypeRegistry::Default() when null.
  const streams::TypeRegistry* registry = nullptr;
  ShellHooks hooks;
};

// The program-wide state of the run (none of it is saved).
struct ProgramState {
  ui::View* current_article_view = nullptr;  // the answer to query 3174 at the last command
  ui::View* current_mover_window = nullptr;  // the answer to query 4003 at the last command
  std::uint16_t text_view_mode = 0;
  std::string search_text;        // at most 79 bytes
  std::string text_search_words;  // the words of the full-text search, at most 79 bytes
  // The folded words of the full-text search whose results "search.col" holds (empty after a
  // title search): F4 shows where they stand in an article it opens.
  std::vector<std::string> result_words;
  ui::Window* clipboard_window = nullptr;  // owned by the desktop; null when there is none
  std::string texts_path;                  // line 8 of "morvalen.env"
  bool help_in_use = false;
  // Where the focus stood in the topic list that last opened an article: its command, the card,
  // and the position of the focused view among the dialog's subviews. The list that comes back
  // on the same card puts the focus there again.
  struct ListFocus {
    std::uint16_t topic_command = 0;
    int card = -1;
    std::size_t view = static_cast<std::size_t>(-1);
  } list_focus;
};

enum class Table { kCarts = 0, kTexts, kInfto, kFilename, kNumfile };
inline constexpr int kTableCount = 5;

class ShellApplication : public ui::Program {
 public:
  // Builds the screen's views: the menu bar from "Morvalen.mnu" (or the "~Empty~" bar), the
  // status line from "Morvalen.stl" (or none), and the desktop over every row but the first and
  // the last with `picture` as its background. REQUIRES: picture outlives the application.
  ShellApplication(ui::BackEnd& back_end, const PictureBuffer& picture, ShellOptions options = {});
  // Shut-down: the cursors and the database, the engine, the strings, the resource file, then
  // the framework's views.
  ~ShellApplication() override;

  static ShellApplication* Instance();

  // The rest of start-up, in order: the free memory view, "Morvalen.stl" and "Strings", the wait
  // window, the desktop's help context, "morvalen.env", the engine, the database, the cursors of
  // "carts", "texts", "infto", "filename", "numfile", the clipboard window. Returns false when the
  // program must end; exit_code() and exit_message() say why. Call once.
  bool Start();
  // 0 after a normal run, else the code start-up ended with.
  int exit_code() const { return exit_code_; }
  // A line for standard error (UTF-8) when start-up failed; empty otherwise.
  const std::string& exit_message() const { return exit_message_; }

  // Shows the About dialog first, then runs the event loop until the quit command.
  std::uint16_t Run() override;

  void GetEvent(ui::Event& event) override;
  void HandleEvent(ui::Event& event) override;
  void Idle() override;
  ui::Palette GetPalette() const override;

  // The text `number` of ProgramStrings ("" when it has none or before Start loaded them).
  std::string String(int number) const;
  ProgramState& state() { return state_; }
  ShellHooks& hooks() { return options_.hooks; }
  const std::filesystem::path& directory() const { return options_.directory; }
  const common::EngineSettings* settings() const { return settings_.get(); }
  tables::Engine* engine() const { return engine_.get(); }
  tables::Database* database() const { return database_.get(); }
  // REQUIRES: Start succeeded.
  tables::Cursor& cursor(Table table) const { return *cursors_[static_cast<int>(table)]; }
  widgets::FreeMemoryView* free_memory_view() const { return free_memory_; }
  // The registry the program's resources and collection files load through.
  const streams::TypeRegistry& registry() const;

  // The dialogs and actions behind the commands, for the dispatch and for tests.
  void ShowAbout();
  // Command 9: the help window, unless one is open. Returns true when it was shown.
  bool ShowHelp();
  // Runs a builder program with the terminal handed over, then reloads the menu bar.
  void RunBuilder(std::string_view program);
  // Loads "Menu" from "Morvalen.mnu" again; without it the program goes on without a menu bar.
  void ReloadMenuBar();
  // Runs the pop-up menu under `key` of "Morvalen.stl"; returns the chosen command (0: none).
  // A missing key shows an error box and gives 0.
  std::uint16_t RunPopupMenu(std::string_view key);
  // Out of memory: the error box with string 208.
  void OutOfMemory();

 private:
  bool Fail(int exit_code, std::string message);
  // Opens "Morvalen.stl" and its "Strings" (step 4).
  bool OpenResources();
  // Steps 7-10; false after the error report.
  bool OpenTables();
  void CreateClipboardWindow();
  void HandleCommand(ui::Event& event);
  void HandleBroadcast(ui::Event& event, std::uint16_t command);
  // Sends to the view remembered at the last command, when it is still on the desktop.
  void SendToArticleView(std::uint16_t what, std::uint16_t command);
  void SendToMover(std::uint16_t what, std::uint16_t command);
  bool OnDesktop(const ui::View* view) const;
  std::filesystem::path FileInDirectory(std::string_view name) const;

  ShellOptions options_;
  const PictureBuffer& picture_;
  ProgramState state_;
  widgets::FreeMemoryView* free_memory_ = nullptr;  // a subview
  bool started_ = false;
  int exit_code_ = 0;
  std::string exit_message_;

  std::unique_ptr<streams::ResourceFile> resources_;
  std::unique_ptr<streams::StringList> strings_;
  std::unique_ptr<common::EngineSettings> settings_;
  std::unique_ptr<tables::Engine> engine_;
  std::unique_ptr<tables::Database> database_;
  std::unique_ptr<tables::Cursor> cursors_[kTableCount];
};

}  // namespace shell

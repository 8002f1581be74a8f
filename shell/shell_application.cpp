/*
 * Runs the program between the screen and the tables. Start opens the resources, settings, engine,
 * database and cursors in that order; the first failure is recorded by Fail and ends the sequence,
 * so cursors may be used only after it succeeds. Once Run is going, GetEvent turns search commands
 * into keys and serves help, and HandleEvent lets the framework act before commands and broadcasts
 * are sorted here. The article and Mover views are kept as plain pointers in shared state, so they
 * are looked up again by broadcast or checked against the desktop's tree.
 */
#include "shell/shell_application.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "browse/commands.h"
#include "common/engine_settings_file.h"
#include "model/text_view_mode.h"
#include "model/topic_files.h"
#include "mover/commands.h"
#include "platform/os/child_program.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/ui/desktop.h"
#include "platform/ui/editor_window.h"
#include "platform/ui/help_file.h"
#include "platform/ui/help_window.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "shell/about_dialog.h"
#include "shell/app_palette.h"
#include "shell/config_paths.h"
#include "shell/error_report.h"
#include "shell/exit_codes.h"
#include "shell/hint_status_line.h"
#include "shell/menu_resources.h"
#include "shell/program_strings.h"
#include "viewer/commands.h"
#include "widgets/message_boxes.h"
#include "widgets/wait_window.h"

namespace shell {

namespace {

// Columns at the right end of the last row: on a screen 80 wide the figure takes columns 71 to 79.
constexpr int kFreeMemoryWidth = 9;

// One table to open, with the code the program ends with if that table fails.
struct TableStep {
  Table table;
  const char* name;
  int exit_code;
};
// Rows are opened from first to last, but each cursor is stored by its enum value, not its row. If
// kTableCount grows without a new row here, the extra entry is zeroed and its name is a null
// pointer.
constexpr TableStep kTables[kTableCount] = {
    {Table::kCarts, "carts", kExitCartsFailed}, {Table::kTexts, "texts", kExitTextsFailed},
    {Table::kInfto, "infto", kExitNormal},      {Table::kFilename, "filename", kExitNormal},
    {Table::kNumfile, "numfile", kExitNormal},
};

const streams::TypeRegistry& RegistryOf(const ShellOptions& options) {
  return options.registry != nullptr ? *options.registry : streams::TypeRegistry::Default();
}

std::filesystem::path InDirectory(const std::filesystem::path& directory, std::string_view name) {
  return os::FindFileIgnoringCase(directory.string(), std::string(name));
}

// Collects the factories that the framework calls to build its frame. The directory is captured by
// value because the options are moved away after the base class is constructed. The picture is
// captured by reference and has to outlive the views.
ui::Program::Parts MakeParts(const ShellOptions& options, const PictureBuffer& picture) {
  const std::filesystem::path directory = options.directory;
  const streams::TypeRegistry* registry = &RegistryOf(options);
  ui::Program::Parts parts;
  parts.menu_bar = [directory, registry](ui::Rect r) -> std::unique_ptr<ui::View> {
    // Narrows the given area to its first row: rows 0 to 25 become 0 to 1, the lower bound being
    // exclusive.
    r.b.y = r.a.y + 1;
    std::unique_ptr<ui::MenuBar> bar =
        LoadMenuBar(InDirectory(directory, kMenuFileName), r, *registry);
    // The bar has a built-in substitute; the status line below has none and may come back null, so
    // later code tests for it.
    if (bar == nullptr) bar = MakeEmptyMenuBar(r);
    return bar;
  };
  parts.status_line = [directory, registry](ui::Rect r) -> std::unique_ptr<ui::StatusLineBase> {
    r.a.y = r.b.y - 1;
    return LoadStatusLine(InDirectory(directory, kResourceFileName), r, *registry);
  };
  // Every row but the first and the last, whether or not the bar and the line loaded.
  parts.desktop = [&picture](ui::Rect r) -> std::unique_ptr<ui::Desktop> {
    // With 25 rows the desktop covers rows 1 to 23 and is 23 high; the background is placed in the
    // desktop's own coordinates, hence its origin at 0, 0.
    r.a.y += 1;
    r.b.y -= 1;
    auto background =
        std::make_unique<DesktopPicture>(ui::Rect(0, 0, r.Width(), r.Height()), picture);
    return std::make_unique<ui::Desktop>(r, std::move(background));
  };
  return parts;
}

// Whether `view` is `group` or lies anywhere inside it.
bool Contains(const ui::View* group, const ui::View* view) {
  // The sought view is compared by address and never dereferenced, so a pointer to a view that has
  // since been destroyed can be passed. The recursion descends only into groups.
  if (group == view) return true;
  const auto* g = dynamic_cast<const ui::Group*>(group);
  if (g == nullptr) return false;
  for (const ui::View* child : g->Subviews()) {
    if (Contains(child, view)) return true;
  }
  return false;
}

}  // namespace

// The base class is built first, so MakeParts reads the parameter while it is still whole; only
// then is it moved into options_.
ShellApplication::ShellApplication(ui::BackEnd& back_end, const PictureBuffer& picture,
                                   ShellOptions options)
    : Program(back_end, MakeParts(options, picture)),
      options_(std::move(options)),
      picture_(picture) {}

// Takes things down in the reverse of their opening: cursors before their database, the database
// before its engine. The status line belongs to the base class and outlives this body, so it must
// let go of the string list before the list is freed.
ShellApplication::~ShellApplication() {
  for (auto& cursor : cursors_) cursor.reset();
  database_.reset();
  engine_.reset();
  if (auto* line = dynamic_cast<HintStatusLine*>(status_line())) line->SetStrings(nullptr);
  strings_.reset();
  if (resources_ != nullptr) (void)resources_->Close();
  // The clipboard's editor goes with the desktop's windows.
  if (state_.clipboard_window != nullptr) ui::Editor::SetClipboard(nullptr);
  resources_.reset();
  settings_.reset();
}

// Gives null when no program runs or it is of another class. That also holds once this class's
// destructor has finished and only the base part is left, which the Mover window's destruction
// callback relies on.
ShellApplication* ShellApplication::Instance() {
  return dynamic_cast<ShellApplication*>(Program::Instance());
}

const streams::TypeRegistry& ShellApplication::registry() const { return RegistryOf(options_); }

std::filesystem::path ShellApplication::FileInDirectory(std::string_view name) const {
  return InDirectory(options_.directory, name);
}

// Returns false in every case, so that a failing step can write "return Fail(...)". A later call
// replaces the earlier code and message.
bool ShellApplication::Fail(int exit_code, std::string message) {
  exit_code_ = exit_code;
  exit_message_ = std::move(message);
  return false;
}

bool ShellApplication::Start() {
  // A repeated call opens nothing again and reports the recorded outcome. The message is tested
  // too, because an engine failure is stored with the normal exit code 0.
  if (started_) return exit_code_ == kExitNormal && exit_message_.empty();
  started_ = true;
  const ui::Rect screen = GetExtent();
  free_memory_ = Insert(std::make_unique<widgets::FreeMemoryView>(
      ui::Rect(screen.b.x - kFreeMemoryWidth, screen.b.y - 1, screen.b.x, screen.b.y)));

  // Resources come first because the wait window's text is taken from the string list they hold.
  if (!OpenResources()) return false;

  // On the desktop, so that the error boxes of the following steps stand in front of it.
  auto wait = std::make_unique<widgets::WaitWindow>(String(text::kWaitOpening));
  ui::Group* host = desktop() != nullptr ? static_cast<ui::Group*>(desktop()) : this;
  ui::View* wait_window = host->Insert(std::move(wait));
  // The event loop is not running yet, so the window is drawn and flushed by hand; otherwise it
  // might not appear until the tables had opened.
  wait_window->DrawView();
  Flush();

  if (desktop() != nullptr) desktop()->SetHelpCtx(kDesktopHelpCtx);

  const bool tables_open = OpenTables();
  // The wait window goes before the result is looked at, so it is removed on failure as well.
  host->Destroy(wait_window);
  if (!tables_open) return false;

  CreateClipboardWindow();
  return true;
}

bool ShellApplication::OpenResources() {
  const std::filesystem::path path = FileInDirectory(kResourceFileName);
  streams::Status status;
  // This file stays open as a member until the destructor, unlike the menu loaders, which open and
  // close it for each object.
  resources_ = streams::ResourceFile::OpenFile(path.string(), streams::FileMode::kRead, &status);
  if (resources_ == nullptr) {
    return Fail(kExitNoResources,
                "cannot open the resource file " + path.string() + ": " + status.ToString());
  }
  resources_->set_registry(registry());
  strings_ = resources_->GetAs<streams::StringList>("Strings", &status);
  if (strings_ == nullptr) {
    return Fail(kExitNoResources,
                "the resource file " + path.string() +
                    " has no usable string list \"Strings\": " + status.ToString());
  }
  // The cast yields null for a missing line or a plain framework one; the program then runs
  // without hints.
  if (auto* line = dynamic_cast<HintStatusLine*>(status_line())) {
    // The free-memory figure stands over the line's right end, a blank column before it.
    line->SetRightMargin(kFreeMemoryWidth + 1);
    line->SetStrings(strings_.get());
    line->DrawView();
  }
  return true;
}

// Each stage needs the one before: the settings feed the engine, the engine opens the database,
// and the database opens the cursors. What was opened before a failure is left in the members for
// the destructor to release.
bool ShellApplication::OpenTables() {
  settings_ = std::make_unique<common::EngineSettings>();
  const common::SettingsStatus read = common::ReadEngineSettings(
      options_.directory / common::kEngineSettingsFileName, *settings_, state_.texts_path);
  // A missing file leaves the zeros of a fresh record: a local engine with its default sizes.
  if (read.IsMalformedNumber()) {
    return Fail(read.ExitCode(),
                std::string(common::kEngineSettingsFileName) + ": " + read.ToString());
  }

  std::string detail;
  tables::ResultCode rc = tables::Engine::Open(*settings_, &engine_, &detail);
  if (rc != tables::code::kOk) {
    // The failure is told twice on purpose: in a box while the screen is up, and through Fail in
    // the message that main prints once the terminal is restored.
    ErrorReport(rc);
    return Fail(kExitNormal, "the table engine did not start: " + tables::ErrorReportText(rc) +
                                 (detail.empty() ? "" : " (" + detail + ")"));
  }
  // Both callbacks are set before the database opens, so they are already in place for that step
  // and for the cursors.
  engine_->set_net_reporter(widgets::MessageBoxNetReporter());
  engine_->set_busy_watcher(widgets::WaitWindowBusyWatcher());

  rc = tables::Database::Open(*engine_, options_.directory.string(), &database_, &detail);
  if (rc != tables::code::kOk) {
    ErrorReport(rc);
    return Fail(kExitNormal, "the database did not open: " + tables::ErrorReportText(rc) +
                                 (detail.empty() ? "" : " (" + detail + ")"));
  }

  for (const TableStep& step : kTables) {
    // Cleared for each table, so that a detail left by an earlier one cannot end up in this one's
    // message.
    detail.clear();
    rc = database_->OpenCursor(step.name, &cursors_[static_cast<int>(step.table)], &detail);
    if (rc != tables::code::kOk) {
      ErrorReport(rc);
      // The exit code comes from the row: 1 for carts, 3 for texts and 0 for the other three,
      // where only the message shows that something failed.
      return Fail(step.exit_code, std::string("the table \"") + step.name +
                                      "\" did not open: " + tables::ErrorReportText(rc) +
                                      (detail.empty() ? "" : " (" + detail + ")"));
    }
  }
  return true;
}

// Prepares the clipboard window in advance and keeps it hidden. Failure here is not fatal: Start
// still succeeds, clipboard_window stays unset, and the command that shows it checks for that.
void ShellApplication::CreateClipboardWindow() {
  if (desktop() == nullptr) return;
  std::unique_ptr<ui::Window> window;
  if (options_.hooks.make_clipboard_window) {
    // The hook's window makes its editor the clipboard itself.
    window = options_.hooks.make_clipboard_window(desktop()->GetExtent());
  } else {
    auto editor_window =
        std::make_unique<ui::EditorWindow>(desktop()->GetExtent(), "", ui::kWnNoNumber);
    if (editor_window->editor() != nullptr && editor_window->Valid(ui::kCmValid)) {
      // Making the editor the clipboard stores a pointer to something the window owns, so the
      // destructor resets it when a clipboard window exists.
      ui::Editor::SetClipboard(editor_window->editor());
      editor_window->editor()->SetCanUndo(false);
    }
    window = std::move(editor_window);
  }
  if (window == nullptr || !window->Valid(ui::kCmValid)) return;
  window->SetHelpCtx(kClipboardHelpCtx);
  state_.clipboard_window = desktop()->Insert(std::move(window));
  state_.clipboard_window->Hide();
}

// Usable before the string list is loaded or without it; the text is then empty.
std::string ShellApplication::String(int number) const {
  return strings_ != nullptr ? strings_->Get(number) : std::string();
}

ui::Palette ShellApplication::GetPalette() const { return ShellPalette(screen_mode()); }

// The About command is queued before the loop starts, so the box opens as the first event through
// the normal command path.
std::uint16_t ShellApplication::Run() {
  PutEvent(ui::Event::Command(cm::kAbout));
  return Program::Run();
}

// Filters events before any view sees them. A search command from a menu is rewritten as its key,
// so that menu and keyboard share the code below: cm::kSearch becomes F3 and then goes to the
// search_key hook.
void ShellApplication::GetEvent(ui::Event& event) {
  Program::GetEvent(event);
  if (event.what == ui::kEvCommand) {
    switch (event.message.command) {
      case cm::kSearch:
        event = ui::Event::Key(ui::kKeyF3);
        break;
      case cm::kPreviousResults:
        event = ui::Event::Key(ui::kKeyF4);
        break;
      case cm::kSearchTexts:
        event = ui::Event::Key(ui::kKeyShiftF3);
        break;
      case ui::kCmHelp:
        // The help window runs its own event loop, which comes back through here; the flag keeps a
        // second help request from opening another one on top. If help could not be shown, the
        // command is left in the event.
        if (!state_.help_in_use && ShowHelp()) ClearEvent(event);
        return;
      default:
        return;
    }
  }
  // Reached by real key presses and by the commands rewritten above, which is why those cases
  // break while the others return.
  if (event.what == ui::kEvKeyDown &&
      (event.key_down.key_code == ui::kKeyF3 || event.key_down.key_code == ui::kKeyF4 ||
       event.key_down.key_code == ui::kKeyShiftF3)) {
    // A missing hook, or one that answers false, leaves the key in the event for the views.
    if (options_.hooks.search_key && options_.hooks.search_key(event.key_down.key_code)) {
      ClearEvent(event);
    }
  }
}

void ShellApplication::HandleEvent(ui::Event& event) {
  // The framework goes first; only an event that is still a command or broadcast afterwards is
  // handled here.
  Program::HandleEvent(event);
  try {
    if (event.what == ui::kEvCommand) {
      HandleCommand(event);
    } else if (event.what == ui::kEvBroadcast) {
      HandleBroadcast(event, event.message.command);
    }
  } catch (const std::bad_alloc&) {
    // The operation that ran out of memory does not happen.
    ClearEvent(event);
    OutOfMemory();
  }
}

void ShellApplication::HandleCommand(ui::Event& event) {
  // Copied because ClearEvent changes the event, while the number is still needed after it.
  const std::uint16_t command = event.message.command;
  if ((command == ui::kCmClose || command == ui::kCmCancel) &&
      OnDesktop(state_.current_mover_window)) {
    ui::View* mover = state_.current_mover_window;
    // The pointer is dropped before the window is destroyed, so nothing called during the
    // destruction can find it through the state.
    state_.current_mover_window = nullptr;
    mover->owner()->Destroy(mover);
    ClearEvent(event);
  }
  // Asks the desktop afresh on each command which article view and Mover window answer; a null
  // reply means there is none. The code below depends on these two values being current.
  if (desktop() != nullptr) {
    state_.current_article_view =
        ui::Message(desktop(), ui::kEvBroadcast, viewer::article_cm::kQueryArticleView);
    state_.current_mover_window = ui::Message(desktop(), ui::kEvBroadcast, mover::mover_cm::kQuery);
  }
  // A close request served above has been cleared by now and ends here, after the pointers were
  // refreshed.
  if (event.what != ui::kEvCommand) return;

  // Both ends of the range are included. An open Mover window takes the topic for itself;
  // otherwise the hook gets the index, 0 for kTopicCommandFirst.
  if (command >= model::kTopicCommandFirst && command <= model::kTopicCommandLast) {
    ClearEvent(event);
    if (state_.current_mover_window != nullptr) {
      ui::Message(state_.current_mover_window, ui::kEvCommand, command);
    } else if (options_.hooks.show_topic_list) {
      options_.hooks.show_topic_list(command - model::kTopicCommandFirst);
    }
    return;
  }
  // Relies on the Mover's commands being numbered without foreign ones between kAnswer and
  // kDelete, since any number in that span is passed on and consumed.
  if (command >= mover::mover_cm::kAnswer && command <= mover::mover_cm::kDelete) {
    ClearEvent(event);
    SendToMover(ui::kEvBroadcast, command);
    return;
  }
  switch (command) {
    case cm::kAbout:
      ShowAbout();
      break;
    case cm::kShowClipboard:
      if (state_.clipboard_window != nullptr) {
        state_.clipboard_window->Select();
        state_.clipboard_window->Show();
      }
      break;
    case viewer::article_cm::kSaveClipboard:
      // Sent as a command, whereas the navigation cases below go out as broadcasts; the receiver
      // sees the difference in the event's type.
      SendToArticleView(ui::kEvCommand, command);
      break;
    case cm::kSetCopyMode:
      state_.text_view_mode = model::text_view_mode::kCopyMode;
      break;
    case viewer::article_cm::kBack:
    case viewer::article_cm::kForward:
    case viewer::article_cm::kShowReferrers:
      SendToArticleView(ui::kEvBroadcast, command);
      break;
    case cm::kPopWindow:
    case cm::kPopConfig: {
      const std::uint16_t chosen = RunPopupMenu(command == cm::kPopWindow ? "Window" : "PopConfig");
      ClearEvent(event);
      // The choice is sent to the application as a new command, so it passes through the whole of
      // HandleEvent; 0 means that nothing was chosen.
      if (chosen != 0) ui::Message(this, ui::kEvCommand, chosen);
      return;
    }
    case cm::kPopRefer: {
      const std::uint16_t chosen = RunPopupMenu("PopRefer");
      ClearEvent(event);
      // These choices are handled as broadcasts, so HandleBroadcast is called directly. The event
      // is already cleared, which is why the number is passed separately.
      if (chosen != 0) HandleBroadcast(event, chosen);
      return;
    }
    case cm::kEditorPath:
      RunConfigDialog(EditorPathFile());
      break;
    case cm::kWorkingDirectory:
      RunConfigDialog(WorkingDirectoryFile());
      break;
    case cm::kMenuBuilder:
      RunBuilder(kMenuBuilderName);
      break;
    case cm::kTreeBuilder:
      RunBuilder(kTreeBuilderName);
      break;
    case cm::kOpenMover:
      if (options_.hooks.open_mover) options_.hooks.open_mover();
      break;
    default:
      // 9999 (the "~Empty~" bar) and everything else: not ours.
      return;
  }
  // Cases that break are consumed here even when nothing could be done, for instance without an
  // article view or a hook.
  ClearEvent(event);
}

// Decides by the command argument and not by the event, which may be empty when the call comes
// from the PopRefer menu. Unknown numbers leave the event untouched.
void ShellApplication::HandleBroadcast(ui::Event& event, std::uint16_t command) {
  switch (command) {
    case cm::kModeNormal:
      state_.text_view_mode = model::text_view_mode::kMarkMayBeLink;
      break;
    case cm::kModeAlternate:
      state_.text_view_mode = model::text_view_mode::kMarkCopied;
      break;
    case cm::kSetCopyMode:
      state_.text_view_mode = model::text_view_mode::kCopyMode;
      break;
    case cm::kModeConfirm:
      // The mode changes only after Yes; any other answer leaves it as it was, but the event is
      // consumed all the same.
      if (ui::MessageBox(String(text::kConfirmTextView),
                         ui::kMfWarning | ui::kMfYesButton | ui::kMfNoButton) == ui::kCmYes) {
        state_.text_view_mode = model::text_view_mode::kDeleteLinks;
        SendToArticleView(ui::kEvBroadcast, viewer::article_cm::kDeleteLink);
      }
      break;
    case viewer::article_cm::kDeleteAllLinks:
      state_.text_view_mode = model::text_view_mode::kDeleteLinks;
      SendToArticleView(ui::kEvBroadcast, viewer::article_cm::kDeleteAllLinks);
      break;
    case viewer::article_cm::kTextSearch:
    case viewer::article_cm::kPickLinkTarget:
      SendToArticleView(ui::kEvBroadcast, command);
      break;
    default:
      return;
  }
  ClearEvent(event);
}

// False for null, for the desktop itself and for a view no longer in its tree. It can be asked
// about an old pointer because the tree walk only compares addresses.
bool ShellApplication::OnDesktop(const ui::View* view) const {
  return view != nullptr && desktop() != nullptr && view != desktop() && Contains(desktop(), view);
}

void ShellApplication::SendToArticleView(std::uint16_t what, std::uint16_t command) {
  // The view was found at the last command event; it may have gone since.
  if (OnDesktop(state_.current_article_view)) {
    ui::Message(state_.current_article_view, what, command);
  } else {
    state_.current_article_view = nullptr;
  }
}

void ShellApplication::SendToMover(std::uint16_t what, std::uint16_t command) {
  if (OnDesktop(state_.current_mover_window)) {
    ui::Message(state_.current_mover_window, what, command);
  } else {
    // With no window to receive it the command is dropped, and the outdated pointer is forgotten.
    state_.current_mover_window = nullptr;
  }
}

// Keeps Back and Forward in step with the article's history while no card list answers on the
// desktop; with one present their state is left alone. An article that is both first and last in
// its history gets both commands disabled.
void ShellApplication::Idle() {
  Program::Idle();
  if (desktop() != nullptr &&
      ui::Message(desktop(), ui::kEvBroadcast, browse::kCmCardListQuery) == nullptr) {
    ui::View* article =
        ui::Message(desktop(), ui::kEvBroadcast, viewer::article_cm::kQueryArticleView);
    if (article != nullptr && options_.hooks.history_of) {
      // An empty answer means no known position, and neither command is changed.
      if (std::optional<HistoryPosition> at = options_.hooks.history_of(*article)) {
        if (at->at_first) {
          DisableCommand(viewer::article_cm::kBack);
        } else {
          EnableCommand(viewer::article_cm::kBack);
        }
        if (at->at_last) {
          DisableCommand(viewer::article_cm::kForward);
        } else {
          EnableCommand(viewer::article_cm::kForward);
        }
      }
    }
  }
  if (free_memory_ != nullptr) free_memory_->Refresh();
}

void ShellApplication::ShowAbout() {
  std::unique_ptr<ui::Dialog> dialog = MakeAboutDialog();
  ExecuteDialog(dialog.get());
}

// Returns true only if help was really displayed, which tells GetEvent whether to consume the
// command. Every path runs on to the end, where the in-use flag is released.
bool ShellApplication::ShowHelp() {
  state_.help_in_use = true;
  const std::filesystem::path path = FileInDirectory(kHelpFileName);
  bool shown = false;
  std::unique_ptr<ui::HelpFile> file;
  if (!ui::HelpFile::OpenFile(path.string(), &file).ok() || file == nullptr) {
    ui::MessageBox(String(text::kHelpFileMissing), ui::kMfError | ui::kMfOKButton);
  } else if (options_.hooks.run_help) {
    // The file was opened to find out whether it can be used; it is closed before the hook, which
    // gets only the path.
    file.reset();
    options_.hooks.run_help(path, GetHelpCtx());
    shown = true;
  } else {
    ui::HelpWindow window(*file, GetHelpCtx());
    ExecuteDialog(&window);
    shown = true;
  }
  state_.help_in_use = false;
  return shown;
}

// Lends the database to an outside program: hand over, run the child, take back. The steps must
// stay in this order, as our cursors share the database with the child's own engine.
void ShellApplication::RunBuilder(std::string_view program) {
  // A builder works on the tables of this directory with an engine of its own; a local engine
  // lets it in for the length of its run.
  if (database_ != nullptr) (void)database_->HandOver();
  // Its exit status and a failure to start it are not looked at: the menu is reloaded anyway.
  (void)os::RunChild(
      std::string(program), {}, [this] { Suspend(); }, [this] { Resume(); });
  std::string detail;
  const tables::ResultCode taken_back =
      database_ != nullptr ? database_->TakeBack(&detail) : tables::code::kOk;
  // The menu is reloaded before the result of taking back is examined, so the screen is whole
  // again when an error box has to appear.
  ReloadMenuBar();
  back_end().Invalidate();
  DrawView();
  if (taken_back != tables::code::kOk) {
    // Another program holds the database now: going on would let two of them write.
    ErrorReport(taken_back);
    Fail(kExitNormal, detail);
    // Ends the event loop started by Run; main then picks up the code and message just recorded.
    EndModal(ui::kCmQuit);
  }
}

void ShellApplication::ReloadMenuBar() {
  auto* bar = dynamic_cast<ui::MenuView*>(menu_bar());
  if (bar == nullptr) return;
  std::unique_ptr<ui::MenuBar> loaded =
      LoadMenuBar(FileInDirectory(kMenuFileName), bar->GetBounds(), registry());
  // Differs from start-up, where a failed load gives the "~Empty~" bar: here the existing bar gets
  // an empty menu and is hidden until a later reload succeeds.
  if (loaded == nullptr || loaded->menu() == nullptr) {
    bar->SetMenu(std::make_unique<ui::Menu>());
    bar->Hide();
    return;
  }
  // The loaded bar owns its menu and dies with this function, so the bar on screen receives a
  // copy.
  bar->SetMenu(CloneMenu(*loaded->menu()));
  bar->Show();
}

// Runs the menu stored under the key and returns the chosen command. A menu that cannot be loaded
// gives 0, which the callers treat like no choice.
std::uint16_t ShellApplication::RunPopupMenu(std::string_view key) {
  streams::Status status;
  std::unique_ptr<ui::MenuBox> popup =
      LoadPopupMenu(FileInDirectory(kResourceFileName), key, registry(), &status);
  if (popup == nullptr || popup->menu() == nullptr) {
    // The classic program ran whatever it loaded; a missing menu gets a message instead.
    ui::MessageBox("\x03The menu \"" + std::string(key) + "\" is missing from " +
                       std::string(kResourceFileName) + ".",
                   ui::kMfError | ui::kMfOKButton);
    return 0;
  }
  // The box is sized from its own items and placed from its stored origin within the current
  // screen.
  popup->Locate(ui::MenuBox::BoundsFor(*popup->menu(), popup->origin(), GetExtent()));
  return ExecView(popup.get());
}

void ShellApplication::OutOfMemory() {
  ui::MessageBox(String(text::kOutOfMemory), ui::kMfError | ui::kMfOKButton);
}

}  // namespace shell

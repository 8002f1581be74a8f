/*
 * Runs the builder's screen: dialogs are loaded from the resource file, filled, run and checked,
 * and their input goes to the locked changes of article_changes.h. Start opens the engine, the
 * database and five cursors; until tables_.database is set, HandleEvent leaves the builder's
 * commands alone. A command takes one of two ways: HandleEvent starts a task from the menu, while
 * GetEvent catches a command meant for the running dialog and performs its action with that dialog
 * still open. Checks made here give the user an early answer, and a refused change returns to the
 * dialog with the input kept.
 */
#include "builder/builder_app.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "browse/card_list_dialog.h"
#include "browse/card_list_types.h"
#include "browse/card_title_list.h"
#include "browse/commands.h"
#include "browse/topic_outline.h"
#include "browse/topic_pick_dialog.h"
#include "builder/article_changes.h"
#include "builder/builder_dialogs.h"
#include "builder/commands.h"
#include "builder/dialog_values.h"
#include "builder/link_names.h"
#include "builder/messages.h"
#include "common/engine_settings_file.h"
#include "model/card_record.h"
#include "model/topic_files.h"
#include "model/work_file.h"
#include "platform/os/child_program.h"
#include "platform/os/paths.h"
#include "platform/streams/collection.h"
#include "platform/streams/cp866.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"
#include "platform/ui/commands.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/desktop.h"
#include "platform/ui/help_file.h"
#include "platform/ui/help_window.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/list_types.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_line.h"
#include "viewer/external_editor.h"
#include "viewer/store_text_source.h"
#include "widgets/card_fields_dialog.h"
#include "widgets/commands.h"
#include "widgets/message_boxes.h"
#include "widgets/number_input_line.h"
#include "widgets/registrations.h"

namespace builder {

namespace code = tables::code;

namespace {

// Start opens the cursors in this order and hands them to tables_ by index, so a change here needs
// the same change there, and in its loop bound of 5.
constexpr const char* kTableNames[] = {"carts", "texts", "infto", "filename", "numfile"};
constexpr int kExitFailed = 1;
constexpr std::string_view kEditorConfig = "C:\\Morvalen.cfg";

// A free function, because BuilderParts needs the registry while the base class is being built,
// before options_ exists.
const streams::TypeRegistry& RegistryOf(const BuilderOptions& options) {
  return options.registry != nullptr ? *options.registry : streams::TypeRegistry::Default();
}

std::string ResourcePath(const std::filesystem::path& directory) {
  return os::FindFileIgnoringCase(directory.string(), std::string(kResourceFileName));
}

// Opens and closes the resource file for this one object. A null result means that the file or the
// object could not be had, with the reason in `status`.
template <typename T>
std::unique_ptr<T> LoadFrom(const std::filesystem::path& directory, std::string_view key,
                            const streams::TypeRegistry& registry, streams::Status* status) {
  std::unique_ptr<streams::ResourceFile> resources =
      streams::ResourceFile::OpenFile(ResourcePath(directory), streams::FileMode::kRead, status);
  if (resources == nullptr) return nullptr;
  // The registry must be in place before GetAs, which builds the object from its stored type.
  resources->set_registry(registry);
  std::unique_ptr<T> object = resources->GetAs<T>(key, status);
  (void)resources->Close();
  return object;
}

// What the builder offers when "Morvalen.stl" has no menu bar or status line for it.
std::unique_ptr<ui::MenuBar> PlainMenuBar(const ui::Rect& row) {
  std::vector<ui::MenuItem> items;
  items.push_back(ui::MenuItem::Command(std::string(text::kMenuTopics), kCmTopics));
  items.push_back(ui::MenuItem::Command(std::string(text::kMenuNewArticle), kCmNewArticle));
  items.push_back(ui::MenuItem::Command(std::string(text::kMenuCards), kCmEditCards));
  items.push_back(ui::MenuItem::Command(std::string(text::kMenuExit), ui::kCmQuit));
  return std::make_unique<ui::MenuBar>(row, std::make_unique<ui::Menu>(std::move(items)));
}

std::unique_ptr<ui::StatusLine> PlainStatusLine(const ui::Rect& row) {
  ui::StatusDef def;
  // The range 0 to 0xFFFF covers every 16-bit help context, so this one definition serves whatever
  // view is focused.
  def.min = 0;
  def.max = 0xFFFF;
  def.items = {{std::string(text::kStatusMenu), ui::kKeyF10, ui::kCmMenu},
               {std::string(text::kStatusExit), ui::kKeyAltX, ui::kCmQuit}};
  return std::make_unique<ui::StatusLine>(row, std::vector<ui::StatusDef>{std::move(def)});
}

ui::Program::Parts BuilderParts(const BuilderOptions& options) {
  ui::Program::Parts parts;
  // The lambdas below keep this pointer and a copy of the path, not `options` itself, so the
  // registry has to outlive the program object.
  const streams::TypeRegistry* registry = &RegistryOf(options);
  const std::filesystem::path directory = options.directory;
  parts.menu_bar = [registry, directory](ui::Rect r) -> std::unique_ptr<ui::View> {
    // Cuts the area down to its top row; the lower bound is exclusive, so (0,0)-(80,25) becomes
    // (0,0)-(80,1).
    r.b.y = r.a.y + 1;
    streams::Status status;
    std::unique_ptr<ui::MenuBar> bar =
        LoadFrom<ui::MenuBar>(directory, kMenuKey, *registry, &status);
    // A failed load is not reported: the plain bar takes its place, so the builder can still be
    // used and left.
    if (bar == nullptr) bar = PlainMenuBar(r);
    // A bar from the resource file brings its own stored bounds, which need not fit this screen.
    bar->Locate(r);
    bar->SetGrowMode(ui::kGfGrowHiX);
    return bar;
  };
  parts.status_line = [registry, directory](ui::Rect r) -> std::unique_ptr<ui::StatusLineBase> {
    // Keeps the bottom row: with a lower bound of 25, the line covers row 24.
    r.a.y = r.b.y - 1;
    streams::Status status;
    std::unique_ptr<ui::StatusLine> line =
        LoadFrom<ui::StatusLine>(directory, kStatusKey, *registry, &status);
    if (line == nullptr) line = PlainStatusLine(r);
    line->Locate(r);
    // Both vertical edges follow the bottom of the screen, so the line moves with it and stays one
    // row high.
    line->SetGrowMode(ui::kGfGrowLoY | ui::kGfGrowHiX | ui::kGfGrowHiY);
    return line;
  };
  return parts;
}

template <typename T>
T* FindView(const ui::Group& group) {
  // Looks through the direct subviews, not into nested groups, and takes the first of the wanted
  // type.
  for (ui::View* view : group.Subviews()) {
    if (T* found = dynamic_cast<T*>(view)) return found;
  }
  return nullptr;
}

void Warn(std::string_view text) { ui::MessageBox(text, ui::kMfWarning | ui::kMfOKButton); }
void Error(std::string_view text) { ui::MessageBox(text, ui::kMfError | ui::kMfOKButton); }

std::string TopicList(const std::vector<std::int16_t>& topics) {
  std::string list;
  for (std::int16_t topic : topics) {
    // Topics 3, 5 and 12 give "3, 5, 12"; an empty list gives an empty string.
    if (!list.empty()) list += ", ";
    list += std::to_string(topic);
  }
  return list;
}

// The first line of "C:\Morvalen.cfg" as a native path; not ok with an empty error when no
// editor is set.
os::MappedPath EditorProgram() {
  const os::MappedPath config = os::MapDosPath(kEditorConfig);
  if (!config.ok) return config;
  std::ifstream in(config.path, std::ios::binary);
  std::string line;
  // A file that cannot be opened leaves the line empty and so ends like a blank first line, as no
  // editor set.
  if (in) std::getline(in, line);
  // The file is opened in binary mode, so the carriage return of a DOS line end is still there.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (TrimBlanks(line).empty()) return os::MappedPath{};
  return os::MapDosPath(TrimBlanks(line));
}

bool ReadWholeFile(const std::string& path, std::string* bytes, int* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = errno;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = EIO;
    return false;
  }
  return true;
}

void TellReadProblems(int replaced, int cut) {
  if (replaced > 0) Warn(model::ReplacedCharactersMessage(replaced));
  if (cut > 0) Warn(model::CutLinesMessage(cut));
}

}  // namespace

streams::Status RegisterBuilderTypes(streams::TypeRegistry& registry) {
  using Step = streams::Status (*)(streams::TypeRegistry&);
  static constexpr Step kSteps[] = {
      ui::RegisterCoreTypes,
      ui::RegisterControlTypes,
      [](streams::TypeRegistry& r) {
        return r.Register<streams::StringList>(streams::StringList::kTypeId, "string list");
      },
      browse::RegisterCardListTypes,
      model::RegisterCardRecord,
      widgets::RegisterCardFieldsDialog,
      widgets::RegisterNumberInputLine,
      widgets::RegisterSmallTypes,
      browse::RegisterTopicOutlineTypes,
      [](streams::TypeRegistry& r) {
        streams::Status status =
            r.Register<streams::Collection>(streams::Collection::kTypeId, "collection");
        if (status.ok()) {
          status = r.Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                         "string collection");
        }
        return status;
      },
      ui::RegisterListTypes,
  };
  for (Step step : kSteps) {
    // The first failing step ends the work; types registered before it stay in the registry.
    streams::Status status = step(registry);
    if (!status.ok()) return status;
  }
  return streams::Status::Ok();
}

// What the user has typed for a new article so far; kept when going back a step.
struct BuilderApp::ArticleForm {
  model::CardRecord card;  // Title, Info1, Info2 of the new cards
  std::string picks;       // the pick line as typed
  std::vector<std::int16_t> topics;
  std::string number_text;
  // The number last proposed. While number_text equals it, the user has not chosen a number, and
  // EditArticle may propose a new one; offered_name does the same for link_name.
  std::string offered_number;
  std::string link_name;
  std::string offered_name;
  TextSource source = TextSource::kEmpty;
  std::string file;
  // Set from number_text once the checks in EditArticle have passed; FetchText relies on it for
  // the editor's work file.
  ArticleNo number = 0;
  // The text fetched for `fetched_for` (its source and file), kept while they stay the same, so
  // that a refused store does not send the user through the editor again.
  std::optional<std::vector<std::string>> lines;
  // Source number, line break and file path, as FetchText builds it.
  std::string fetched_for;
};

BuilderApp::BuilderApp(ui::BackEnd& back_end, BuilderOptions options)
    : Program(back_end, BuilderParts(options)), options_(std::move(options)) {
  // A caller may supply its own date function; without one, Today is used.
  if (!options_.today) options_.today = Today;
  // F1 on the empty desktop shows the builder's topic too.
  if (desktop() != nullptr) desktop()->SetHelpCtx(kBuilderHelpCtx);
}

BuilderApp::~BuilderApp() {
  // Cursors go before their database, and the database before the engine it was opened on. The
  // plain pointers in tables_ are dead from here on.
  for (std::unique_ptr<tables::Cursor>& cursor : cursors_) cursor.reset();
  database_.reset();
  engine_.reset();
}

const streams::TypeRegistry& BuilderApp::registry() const { return RegistryOf(options_); }

// Returns false so that Start can record the exit code and message and give up in one statement.
bool BuilderApp::Fail(int code, std::string message) {
  exit_code_ = code;
  exit_message_ = std::move(message);
  return false;
}

bool BuilderApp::Start() {
  common::EngineSettings settings;
  std::string texts_path;
  const common::SettingsStatus read = common::ReadEngineSettings(
      options_.directory / common::kEngineSettingsFileName, settings, texts_path);
  // A missing file leaves a local engine with its default sizes, as vantaro starts.
  if (!read.ok() && !(read.IsIoError() && read.error_number() == ENOENT)) {
    Error(text::Centred(streams::Utf8ToCp866(std::string(common::kEngineSettingsFileName) + ": " +
                                             read.ToString())));
    // A malformed number in the settings has an exit code of its own; other read errors end with
    // kExitFailed.
    return Fail(read.IsMalformedNumber() ? read.ExitCode() : kExitFailed,
                std::string(common::kEngineSettingsFileName) + ": " + read.ToString());
  }
  // The path is worked out here, but a fault in it counts further down, where a database that
  // keeps its store files itself has already returned.
  const os::MappedPath store =
      viewer::StoreFilePath(options_.directory.string(), texts_path, viewer::kTextsContainer);

  std::string detail;
  tables::ResultCode rc = tables::Engine::Open(settings, &engine_, &detail);
  // Captures rc and detail by reference, so it reports the latest call and must be used before
  // another one overwrites them.
  const auto failed = [&](std::string_view what) {
    const std::string engine_text = text::Centred(tables::ErrorReportText(rc));
    Error(detail.empty() ? engine_text : text::LinesWithDetail(engine_text, detail));
    return Fail(kExitFailed, std::string(what) + ": " + tables::ErrorReportText(rc) +
                                 (detail.empty() ? "" : " (" + detail + ")"));
  };
  if (rc != code::kOk) return failed("the table engine did not start");
  // Reporter and watcher are set before the database opens, so that they are in place for that
  // step too.
  engine_->set_net_reporter(widgets::MessageBoxNetReporter());
  // While the engine waits for another station's write, the wait window says so.
  engine_->set_busy_watcher(widgets::WaitWindowBusyWatcher());
  rc = tables::Database::Open(*engine_, options_.directory.string(), &database_, &detail);
  if (rc != code::kOk) return failed("the database did not open");
  for (int i = 0; i < 5; ++i) {
    rc = database_->OpenCursor(kTableNames[i], &cursors_[i], &detail);
    if (rc != code::kOk) return failed(std::string(kTableNames[i]) + " did not open");
  }
  // Set once the five cursors are open. HandleEvent takes a non-null database as leave to run the
  // tasks, which use the cursors without testing them.
  tables_.database = database_.get();
  tables_.carts = cursors_[0].get();
  tables_.texts = cursors_[1].get();
  tables_.infto = cursors_[2].get();
  tables_.filename = cursors_[3].get();
  tables_.numfile = cursors_[4].get();
  // A database on a server keeps the store itself; the texts path names no place then.
  if (database_->keeps_store_files()) {
    tables_.store_file = std::string(viewer::kTextsContainer);
    return true;
  }
  if (!store.ok) {
    Error(text::Centred(streams::Utf8ToCp866(store.error)));
    return Fail(kExitFailed, "the texts path: " + store.error);
  }
  tables_.store_file = os::ResolveIgnoringCase(store.path);
  return true;
}

void BuilderApp::GetEvent(ui::Event& event) {
  Program::GetEvent(event);
  if (event.what != ui::kEvCommand) return;
  const std::uint16_t command = event.message.command;
  if (command == ui::kCmHelp && !help_in_use_) {
    ClearEvent(event);
    ShowHelp();
    return;
  }
  // Actions belong to the dialog RunDialog is running, and they wait until it is in its modal
  // state.
  if (running_dialog_ == nullptr || !running_dialog_->GetState(ui::kSfModal)) return;
  for (const DialogAction& action : running_actions_) {
    if (action.command != command) continue;
    // Cleared first, so that the dialog does not see the command as well and the action cannot be
    // set off twice by one event.
    ClearEvent(event);
    // The action may run dialogs of its own, which replace the list while they run.
    const std::function<void()> run = action.run;
    run();
    // Must leave the loop at once: a nested RunDialog moves running_actions_ away and back, after
    // which the loop's position in it is no longer valid.
    return;
  }
}

void BuilderApp::HandleEvent(ui::Event& event) {
  Program::HandleEvent(event);
  // The base class goes first and may have used up the event; what is still a command here is open
  // to the builder.
  if (event.what != ui::kEvCommand || tables_.database == nullptr) return;
  switch (event.message.command) {
    case kCmTopics:
      ClearEvent(event);
      RunTopics();
      break;
    case kCmNewArticle:
      ClearEvent(event);
      RunNewArticle();
      break;
    case kCmEditCards:
      ClearEvent(event);
      RunEditCards();
      break;
    default:
      break;
  }
}

std::uint16_t BuilderApp::RunDialog(ui::View* dialog, std::vector<DialogAction> actions) {
  // Saves the outer dialog and its actions so that calls can nest. While the topic list runs
  // AddTopic's dialog, the list's own add, rename and remove actions are set aside, and they work
  // again once the inner dialog ends.
  ui::View* outer_dialog = running_dialog_;
  std::vector<DialogAction> outer_actions = std::move(running_actions_);
  running_dialog_ = dialog;
  running_actions_ = std::move(actions);
  // The dialog still belongs to the caller, and the loops below run the same one again with its
  // fields as the user left them.
  const std::uint16_t ended = ExecuteDialog(dialog);
  running_dialog_ = outer_dialog;
  running_actions_ = std::move(outer_actions);
  return ended;
}

template <typename T>
std::unique_ptr<T> BuilderApp::LoadDialog(std::string_view key) {
  streams::Status status;
  std::unique_ptr<T> dialog = LoadFrom<T>(options_.directory, key, registry(), &status);
  // The reason is shown here, so callers just return when they get null.
  if (dialog == nullptr) Error(DialogProblem(key, status.ToString()));
  return dialog;
}

bool BuilderApp::ReadTopics(TopicTable* topics) {
  const streams::Status status = TopicTable::Read(options_.directory, registry(), topics);
  if (status.ok()) return true;
  Error(text::LinesWithDetail(text::kTopicsNotRead, status.ToString()));
  return false;
}

void BuilderApp::ShowOutcome(const ChangeOutcome& outcome) {
  // A refused change shows an error, with a general text if it brought none. A change that was
  // done but has a message shows a warning, and one without a message shows nothing.
  if (!outcome.done) {
    Error(outcome.message.empty() ? std::string(text::kNotDone) : outcome.message);
  } else if (!outcome.message.empty()) {
    Warn(outcome.message);
  }
}

void BuilderApp::ShowHelp() {
  // While this is set, GetEvent passes the help command on, so that F1 inside the help window does
  // not open another on top.
  help_in_use_ = true;
  const std::string path =
      os::FindFileIgnoringCase(options_.directory.string(), std::string(kHelpFileName));
  std::unique_ptr<ui::HelpFile> file;
  if (!ui::HelpFile::OpenFile(path, &file).ok() || file == nullptr) {
    Error(text::kNoHelpFile);
  } else {
    ui::HelpWindow window(*file, GetHelpCtx());
    ExecuteDialog(&window);
  }
  help_in_use_ = false;
}

// --- The topic tree ------------------------------------------------------------------------------

void BuilderApp::RunTopics() {
  std::unique_ptr<ui::Dialog> dialog = LoadDialog<ui::Dialog>(kTopicsKey);
  if (dialog == nullptr) return;
  auto* outline = FindView<browse::TopicOutline>(*dialog);
  if (outline == nullptr) {
    Error(DialogProblem(kTopicsKey, "it holds no topic outline (7100)"));
    return;
  }
  TopicTable topics;
  // Shows the topics as the files hold them now, with the line of topic `focus` focused.
  const auto show = [&](int focus) {
    // When the files cannot be read, the outline keeps the tree it has.
    if (!ReadTopics(&topics)) return false;
    outline->SetRoot(TopicNodes(topics));
    outline->Focused(TopicLine(topics, focus));
    return true;
  };
  const auto focused = [&]() -> std::optional<int> {
    const ui::OutlineNode* node = outline->FocusedNode();
    // A node whose text yields no topic number gives no value, and rename and remove then do
    // nothing.
    return node != nullptr ? TopicOfNodeText(node->text) : std::nullopt;
  };
  if (!show(0)) return;
  RunDialog(dialog.get(), {{kCmAddTopic,
                            [&] {
                              const std::optional<int> was = focused();
                              const std::optional<int> added = AddTopic(topics);
                              // Focuses the new topic, or the one focused before when adding was
                              // given up, or 0 when there was neither: after 4 was focused and 9
                              // added, 9 is shown; after a cancel, 4.
                              show(added.value_or(was.value_or(0)));
                            }},
                           {kCmRenameTopic,
                            [&] {
                              if (const std::optional<int> n = focused()) {
                                RenameTopic(topics, *n);
                                show(*n);
                              }
                            }},
                           {kCmRemoveTopic, [&] {
                              if (const std::optional<int> n = focused()) {
                                RemoveTopic(topics, *n);
                                show(*n);
                              }
                            }}});
}

std::optional<int> BuilderApp::AddTopic(const TopicTable& topics) {
  std::unique_ptr<ui::Dialog> dialog = LoadDialog<ui::Dialog>(kTopicKey);
  if (dialog == nullptr) return std::nullopt;
  const std::optional<TopicViews> views = TopicViewsOf(*dialog);
  if (!views.has_value()) {
    Error(DialogProblem(kTopicKey, "it needs a number input line and two input lines"));
    return std::nullopt;
  }
  // FreeNumber may lie above the highest topic number allowed, so the proposal is capped; whether
  // that number is free is settled when the table adds it.
  views->number->SetValue(static_cast<std::int16_t>(std::min(topics.FreeNumber(), kMaxTopic)));
  for (;;) {
    if (RunDialog(dialog.get()) != ui::kCmOK) return std::nullopt;
    const std::optional<std::int32_t> typed = widgets::ParseDecimal(views->number->text());
    if (!typed.has_value() || *typed < 0 || *typed > kMaxTopic) {
      Error(text::TopicNumberRange(kMaxTopic));
      continue;
    }
    const int n = *typed;
    const std::string name = views->name->text();
    std::string file(TrimBlanks(views->file_string->text()));
    // An empty file field is filled from the topic name, with its tildes removed first.
    if (file.empty()) file = NameFromTitle(model::StripTildes(name));
    // The lambda gets the table read afresh under the lock, not `topics`, so a number taken by
    // another station in the meantime is noticed by Add.
    const ChangeOutcome outcome =
        ChangeTopics(tables_, options_.directory, registry(),
                     [&](TopicTable& table) { return table.Add(n, name, file); });
    ShowOutcome(outcome);
    // A refusal goes round the loop and shows the dialog again with what was typed.
    if (outcome.done) return n;
  }
}

void BuilderApp::RenameTopic(const TopicTable& topics, int n) {
  // `topics` is what the list showed. The edit itself runs on a fresh table, where the topic may
  // be gone by then.
  if (!topics.Exists(n)) return;
  std::unique_ptr<ui::Dialog> dialog = LoadDialog<ui::Dialog>(kRenameKey);
  if (dialog == nullptr) return;
  const std::optional<NameViews> views = NameViewsOf(*dialog);
  if (!views.has_value()) {
    Error(DialogProblem(kRenameKey, "it needs one input line"));
    return;
  }
  dialog->SetTitle(std::string(text::kTopicTitle) + std::to_string(n));
  views->name->SetText(topics.MenuText(n));
  for (;;) {
    if (RunDialog(dialog.get()) != ui::kCmOK) return;
    const std::string name = views->name->text();
    const ChangeOutcome outcome =
        ChangeTopics(tables_, options_.directory, registry(),
                     [&](TopicTable& table) { return table.Rename(n, name); });
    ShowOutcome(outcome);
    if (outcome.done) return;
  }
}

void BuilderApp::RemoveTopic(const TopicTable& topics, int n) {
  if (!topics.Exists(n)) return;
  const std::string question = text::RemoveTopicQuestion(n, topics.Name(n));
  // The question comes before the lock is taken, so waiting for an answer holds up no other
  // station. A topic with live cards can therefore still be refused after Yes.
  if (ui::MessageBox(question, ui::kMfConfirmation | ui::kMfYesButton | ui::kMfNoButton) !=
      ui::kCmYes) {
    return;
  }
  ShowOutcome(
      ChangeTopics(tables_, options_.directory, registry(), RemoveTopicEdit(*tables_.carts, n)));
}

// --- A new article -------------------------------------------------------------------------------

void BuilderApp::RunNewArticle() {
  ArticleForm form;
  // Steps 0, 1 and 2 are the card fields, the topics and the article itself. OK goes one step on
  // and Cancel one back; Cancel at step 0 gives -1 and ends the loop. A dialog that cannot be
  // loaded counts as Cancel, so trouble at step 2 leads back to the topics. The form outlives the
  // steps and keeps what was typed.
  int step = 0;
  while (step >= 0) {
    if (step == 0) {
      step = EditNewCard(form) ? 1 : -1;
    } else if (step == 1) {
      step = PickTopics("", &form.picks, &form.topics, false) ? 2 : 0;
    } else if (EditArticle(form)) {
      return;
    } else {
      step = 1;
    }
  }
}

bool BuilderApp::EditNewCard(ArticleForm& form) {
  std::unique_ptr<widgets::CardFieldsDialog> dialog =
      LoadDialog<widgets::CardFieldsDialog>(kCardKey);
  if (dialog == nullptr) return false;
  if (dialog->first() == nullptr) {
    Error(DialogProblem(kCardKey, "it has no title field"));
    return false;
  }
  model::CardRecord::Image image = form.card.image();
  for (;;) {
    // `image` holds the last input, so a refused empty title brings the dialog back with the other
    // fields as typed.
    dialog->SetData(image);
    if (RunDialog(dialog.get()) != ui::kCmOK) return false;
    dialog->GetData(image);
    // Reached after OK alone; on Cancel the form keeps the card it had before.
    form.card.CopyImageIn(image.data());
    if (!TrimBlanks(form.card.Title()).empty()) return true;
    Error(text::kEnterTitle);
  }
}

bool BuilderApp::PickTopics(std::string_view title, std::string* picks,
                            std::vector<std::int16_t>* topics, bool none_allowed) {
  std::unique_ptr<browse::TopicPickDialog> dialog = LoadDialog<browse::TopicPickDialog>(kPickKey);
  if (dialog == nullptr) return false;
  auto* outline = dynamic_cast<browse::TopicOutline*>(dialog->topic_view());
  ui::InputLine* line = dialog->input_line();
  if (outline == nullptr || line == nullptr) {
    Error(DialogProblem(kPickKey, "it needs its topic outline and input line"));
    return false;
  }
  TopicTable table;
  if (!ReadTopics(&table)) return false;
  if (table.Numbers().empty()) {
    Error(text::kNoTopicsYet);
    return false;
  }
  // An empty title leaves the one stored with the dialog.
  if (!title.empty()) dialog->SetTitle(std::string(title));
  outline->SetRoot(TopicNodes(table));
  line->SetText(*picks);
  for (;;) {
    const std::uint16_t ended = RunDialog(dialog.get());
    *picks = line->text();
    // The typed line has been handed back already, so Cancel keeps it for the next visit, while
    // the picked topics stay as they were.
    if (ended != ui::kCmOK) return false;
    PickedTopics picked = ParsePickedTopics(*picks, table);
    if (!picked.problem.empty()) {
      Error(picked.problem);
      continue;
    }
    // A new article needs a topic. When topics are added to an existing article, an empty line is
    // a valid answer, and it clears those picked earlier.
    if (picked.topics.empty() && !none_allowed) {
      Error(text::kPickTopics);
      continue;
    }
    *topics = std::move(picked.topics);
    return true;
  }
}

bool BuilderApp::EditArticle(ArticleForm& form) {
  std::unique_ptr<ui::Dialog> dialog = LoadDialog<ui::Dialog>(kArticleKey);
  if (dialog == nullptr) return false;
  const std::optional<ArticleViews> views = ArticleViewsOf(*dialog);
  if (!views.has_value()) {
    Error(DialogProblem(kArticleKey, "it needs two input lines, radio buttons and an input line"));
    return false;
  }
  // What was offered and left as it was is offered anew: the title may have changed, and
  // another station may have taken the number.
  if (form.number_text == form.offered_number) {
    const ArticleNo next = NextFreeArticleNumber(tables_);
    // No free number gives an empty field for the user to fill.
    form.offered_number = next > 0 ? std::to_string(next) : std::string();
    form.number_text = form.offered_number;
  }
  if (form.link_name == form.offered_name) {
    // The lambda tells which names are taken; "article-" with the number, such as "article-12", is
    // handed in beside the title.
    form.offered_name = OfferedLinkName(form.card.Title(), "article-" + form.number_text,
                                        [this](const std::string& name) {
                                          return ArticleOfName(*tables_.filename, name).has_value();
                                        });
    form.link_name = form.offered_name;
  }
  views->number->SetText(form.number_text);
  views->link_name->SetText(form.link_name);
  views->source->SetValue(static_cast<std::uint32_t>(form.source));
  views->file->SetText(form.file);
  for (;;) {
    const std::uint16_t ended = RunDialog(dialog.get());
    form.number_text = std::string(TrimBlanks(views->number->text()));
    form.link_name = views->link_name->text();
    // The upper bound of 2 keeps the cast within the three text sources.
    form.source = static_cast<TextSource>(std::min<std::uint32_t>(views->source->value(), 2));
    form.file = std::string(TrimBlanks(views->file->text()));
    // Leaves after the fields were copied to the form, so going back a step loses nothing.
    if (ended != ui::kCmOK) return false;

    const std::optional<std::int32_t> number = widgets::ParseDecimal(form.number_text);
    std::string problem = number.has_value() ? ArticleNumberProblem(tables_, *number)
                                             : std::string(text::kArticleNumberRange);
    // Each test runs if those before it found nothing, so the user sees one problem at a time, and
    // the number is known to be valid when it is used further down.
    if (problem.empty()) problem = LinkNameProblem(form.link_name);
    if (problem.empty()) {
      if (const std::optional<ArticleNo> owner = ArticleOfName(*tables_.filename, form.link_name)) {
        problem = text::NameTaken(form.link_name, *owner);
      }
    }
    if (problem.empty() && form.source == TextSource::kFile && form.file.empty()) {
      problem = std::string(text::kEnterTextFile);
    }
    if (!problem.empty()) {
      Error(problem);
      continue;
    }
    form.number = *number;
    // FetchText has already told the user why there is no text, so the dialog simply comes back.
    if (!FetchText(form)) continue;
    const std::vector<std::string> unknown =
        UnknownLinkTargets(*tables_.filename, *form.lines, form.link_name);
    if (!unknown.empty()) {
      std::string names;
      for (const std::string& name : unknown)
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
      const std::string question =
          text::Lines(text::Lines(text::kUnknownTargets, text::Centred(names)), text::kStoreAnyway);
      if (ui::MessageBox(question, ui::kMfConfirmation | ui::kMfYesButton | ui::kMfNoButton) !=
          ui::kCmYes) {
        // No returns to the dialog. The fetched text stays in the form, so the next OK does not
        // start the editor again unless the source or file changed.
        continue;
      }
    }
    NewArticle article;
    article.number = form.number;
    article.title = std::string(form.card.Title());
    article.info1 = std::string(form.card.Info1());
    article.info2 = std::string(form.card.Info2());
    article.link_name = form.link_name;
    article.topics = form.topics;
    article.lines = *form.lines;
    // Taken at the moment of storing, not when the form was begun.
    article.date = options_.today();
    const ChangeOutcome outcome = CreateArticle(tables_, article);
    ShowOutcome(outcome);
    if (!outcome.done) continue;
    ui::MessageBox(text::ArticleStored(article.number, TopicList(article.topics)),
                   ui::kMfInformation | ui::kMfOKButton);
    return true;
  }
}

bool BuilderApp::FetchText(ArticleForm& form) {
  // The file counts for the file source alone, so editing that field under another source fetches
  // nothing anew. The article number is left out on purpose of the key, so text typed in the
  // editor survives a change of number.
  const std::string key = std::to_string(static_cast<int>(form.source)) + "\n" +
                          (form.source == TextSource::kFile ? form.file : std::string());
  if (form.lines.has_value() && form.fetched_for == key) return true;
  std::optional<std::vector<std::string>> lines;
  switch (form.source) {
    case TextSource::kEmpty:
      // An empty article is stored as one line holding a blank, not as a list without lines.
      lines = std::vector<std::string>{" "};
      break;
    case TextSource::kFile:
      lines = TextFromFile(form.file);
      break;
    case TextSource::kEditor:
      lines = TextFromEditor(form.number);
      break;
  }
  // A failed fetch leaves the earlier text and its key together in the form, so they still match.
  if (!lines.has_value()) return false;
  form.lines = std::move(lines);
  form.fetched_for = key;
  return true;
}

std::optional<std::vector<std::string>> BuilderApp::TextFromFile(const std::string& path) {
  const os::MappedPath mapped = os::MapDosPath(path);
  std::string bytes;
  int error = 0;
  if (!mapped.ok || !ReadWholeFile(mapped.path, &bytes, &error)) {
    // errno's text serves for a path that was mapped but not read; a path that could not be mapped
    // brings its own explanation.
    const std::string reason = mapped.ok ? std::strerror(error) : mapped.error;
    Error(text::FileNotRead(path, reason));
    return std::nullopt;
  }
  int replaced = 0;
  int cut = 0;
  std::vector<std::string> lines = StoredLinesOf(bytes, &replaced, &cut);
  // Tested before the notes on replaced characters and cut lines, which would mean little for a
  // text that is not taken.
  if (lines.size() > static_cast<std::size_t>(streams::kMaxCollectionSize)) {
    Error(text::kTooManyLines);
    return std::nullopt;
  }
  TellReadProblems(replaced, cut);
  return lines;
}

std::optional<std::vector<std::string>> BuilderApp::TextFromEditor(ArticleNo number) {
  const os::MappedPath editor = EditorProgram();
  if (!editor.ok) {
    // An empty error is EditorProgram's sign that no editor is set, which earns a notice instead
    // of an error.
    if (editor.error.empty()) {
      ui::MessageBox(text::kNoEditor, ui::kMfWarning | ui::kMfCancelButton);
    } else {
      Error(text::Centred(streams::Utf8ToCp866(editor.error)));
    }
    return std::nullopt;
  }
  const std::string directory = options_.directory.string();
  const std::string work = (options_.directory / viewer::WorkFileName(number)).string();
  const std::string backup = (options_.directory / viewer::WorkBackupName(number)).string();
  const model::Reporter reporter = widgets::MessageBoxReporter();
  // The store has no text for a new number: the work file starts as one blank line. An export
  // that wrote no file of ours has said why.
  if (model::ExportText(number, tables_.texts, tables_.store_file, work, reporter) != 0 ||
      !viewer::IsOwnRegularFile(work)) {
    return std::nullopt;
  }
  // The two callbacks give up the screen for the editor and take it back for the builder.
  const os::ChildResult run = os::RunChild(
      editor.path, {work}, [this] { Suspend(); }, [this] { Resume(); });
  if (run.started && run.exit_code != 0) {
    // A crash or the author's own abort: what the work file holds is no text to store, but what
    // was typed is kept.
    const std::string kept = viewer::KeepWorkFile(directory, work, number);
    const std::string failed = text::EditorFailed(run.exit_code);
    Error(kept.empty() ? failed
                       : text::Lines(failed, text::LinesWithDetail(text::kTypedTextKept, kept)));
    // Returns ahead of the removal at the end. An editor that did not start takes the other way
    // and its work file is removed, since nothing was typed into it.
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> lines;
  std::string bytes;
  int error = 0;
  if (!run.started) {
    Error(text::LinesWithDetail(text::kEditorNotStarted, run.error));
  } else if (!ReadWholeFile(work, &bytes, &error)) {
    Warn(model::work_file_messages::kCannotOpen);
  } else {
    int replaced = 0;
    int cut = 0;
    lines = StoredLinesOf(bytes, &replaced, &cut);
    if (lines->size() > static_cast<std::size_t>(streams::kMaxCollectionSize)) {
      // Too long to store; what was typed is kept.
      const std::string kept = viewer::KeepWorkFile(directory, work, number);
      Warn(kept.empty() ? std::string(model::work_file_messages::kTooManyLines)
                        : text::Lines(model::work_file_messages::kTooManyLines,
                                      text::LinesWithDetail(text::kTypedTextKept, kept)));
      // Without lines the caller stays in the article dialog. KeepWorkFile has run by then, as it
      // must before the work file is removed below.
      lines.reset();
    } else {
      TellReadProblems(replaced, cut);
    }
  }
  // Errors are dropped because a file may well not be there, such as a backup the editor never
  // made.
  std::error_code ignored;
  std::filesystem::remove(work, ignored);
  std::filesystem::remove(backup, ignored);
  return lines;
}

// --- An article's cards --------------------------------------------------------------------------

void BuilderApp::RunEditCards() {
  // Declared before `find`, which works on this list through a plain pointer, so that the list is
  // destroyed after the dialog.
  std::unique_ptr<model::CardList> list = ArticleCardList(*tables_.carts);
  if (list->empty()) {
    Warn(text::kNoCardsYet);
    return;
  }
  std::unique_ptr<browse::CardListDialog> find = LoadDialog<browse::CardListDialog>(kFindKey);
  if (find == nullptr) return;
  if (find->title_list() == nullptr) {
    Error(DialogProblem(kFindKey, "it has no title list"));
    return;
  }
  browse::PrepareCardListDialog(*find, list.get(), nullptr, 0, 0);
  if (RunDialog(find.get()) != browse::kCmCardOpen) return;
  // A negative focus is taken as the first line; the next test guards against a position past the
  // end.
  const int focused = std::max(0, find->title_list()->focused());
  if (static_cast<std::size_t>(focused) >= list->size()) return;
  const ArticleNo article = list->At(static_cast<std::size_t>(focused)).ArticleNo();
  // The choice has been copied out, so the search dialog can go before the edit dialog is loaded.
  find.reset();

  // Read anew, since the list may have been on the screen for a while and the cards may have been
  // removed meanwhile.
  std::vector<std::unique_ptr<model::CardRecord>> cards = CardsOfArticle(*tables_.carts, article);
  if (cards.empty()) {
    Error(text::NoCardsLeft(article));
    return;
  }
  std::unique_ptr<widgets::CardFieldsDialog> dialog =
      LoadDialog<widgets::CardFieldsDialog>(kEditKey);
  if (dialog == nullptr) return;
  if (dialog->first() == nullptr) {
    Error(DialogProblem(kEditKey, "it has no title field"));
    return;
  }
  std::vector<std::int16_t> present;
  for (const std::unique_ptr<model::CardRecord>& card : cards) present.push_back(card->Topic());
  dialog->SetTitle(text::EditTitle(article, TopicList(present)));
  // The first card stands for all of them: its fields and date are shown, and OK writes them to
  // the article's cards in every topic, even where those differed before.
  model::CardRecord::Image image = cards.front()->image();
  model::CardDate date = cards.front()->Date();
  std::string picks;
  std::vector<std::int16_t> more;
  const std::string more_title = text::MoreTopicsTitle(TopicList(present));
  // Filled once, outside the loop, so that a refused change leaves the user's input in the fields.
  dialog->SetData(image);
  for (;;) {
    // The date and topic dialogs open from inside this one and change local variables alone.
    // Nothing is stored until OK, and Cancel here drops their results as well.
    const std::uint16_t ended =
        RunDialog(dialog.get(), {{widgets::kCmCardFieldsFirst, [&] { (void)EditDate(&date); }},
                                 {widgets::kCmCardFieldsSecond,
                                  [&] { (void)PickTopics(more_title, &picks, &more, true); }}});
    if (ended != ui::kCmOK) return;
    dialog->GetData(image);
    model::CardRecord edited;
    edited.CopyImageIn(image.data());
    CardChange change;
    change.title = std::string(edited.Title());
    change.info1 = std::string(edited.Info1());
    change.info2 = std::string(edited.Info2());
    change.date = date;
    // The topics were checked against the table when they were picked; any that already have a
    // card are left out by ChangeArticleCards.
    change.more_topics = more;
    const ChangeOutcome outcome = ChangeArticleCards(tables_, article, change);
    ShowOutcome(outcome);
    if (!outcome.done) continue;
    ui::MessageBox(text::CardsChanged(article), ui::kMfInformation | ui::kMfOKButton);
    return;
  }
}

bool BuilderApp::EditDate(model::CardDate* date) {
  std::unique_ptr<ui::Dialog> dialog = LoadDialog<ui::Dialog>(kDateKey);
  if (dialog == nullptr) return false;
  const std::optional<DateViews> views = DateViewsOf(*dialog);
  if (!views.has_value()) {
    Error(DialogProblem(kDateKey, "it needs one input line"));
    return false;
  }
  views->date->SetText(DateText(*date));
  for (;;) {
    // Cancel returns without touching `*date`, which changes when the text parses and not before.
    if (RunDialog(dialog.get()) != ui::kCmOK) return false;
    if (const std::optional<model::CardDate> parsed = ParseDate(views->date->text())) {
      *date = *parsed;
      return true;
    }
    Error(text::kDateForm);
  }
}

}  // namespace builder

/*
 * Opens articles in windows on the desktop and brings the topic list back when such a window
 * closes or its article fails to load. InstallArticleWindows has to run first: it builds one
 * shared state, holding the context and the private index, and hands it to the open_article hook.
 * From the hook, control passes through Open, which fills the table services on first use, to
 * OpenArticle, which loads the text before it makes a window. The window works on its own copy of
 * the context, so the services must be filled in before that copy is taken.
 */
#include "shell/article_window.h"

#include <utility>

#include "model/article_names.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"
#include "platform/ui/scroll_bar.h"
#include "shell/article_output.h"
#include "shell/config_paths.h"
#include "shell/shell_application.h"
#include "shell/topic_card_lists.h"
#include "tables/database.h"
#include "viewer/commands.h"
#include "viewer/store_text_source.h"

namespace shell {

namespace {

using namespace streams::literals;

constexpr std::string_view kArticleNotFound = "Статья не найдена."_cp;

// Frame passive, active, icons, bar page, bar controls, then the view's five colours.
constexpr ui::Palette kArticleWindowPalette = "\x40\x41\x42\x43\x44\x45\x46\x47\x48\x49";

// What the program's article windows share for the whole run.
struct ProgramArticles {
  explicit ProgramArticles(ShellApplication& application) : app(application) {}

  // The "privtexts" cursor, opened once; null when the database has no such table.
  tables::Cursor* PrivateIndex() {
    // The flag is set before the attempt, so a table that fails to open is not tried again and
    // later calls return null. While there is no database the flag stays false, and a later call
    // can still succeed.
    if (!private_index_tried && app.database() != nullptr) {
      private_index_tried = true;
      if (app.database()->OpenCursor("privtexts", &private_index) != tables::code::kOk) {
        private_index.reset();
      }
    }
    return private_index.get();
  }

  // The services that need the tables; the cursors exist once the program has started, which
  // comes before the first article opens.
  void FillCommandServices() {
    if (commands_filled) return;
    commands_filled = true;
    viewer::ArticleCommandServices& commands = context.view.commands;
    viewer::FillTableCommandServices(commands, &app.cursor(Table::kNumfile),
                                     &app.cursor(Table::kInfto), &app.cursor(Table::kTexts),
                                     &app.cursor(Table::kCarts));
    // An address, not the current value: windows keep copies of the context, and a copied value
    // would go stale when a command changes the mode.
    commands.text_view_mode = &app.state().text_view_mode;
    commands.program_string = [app = &app](int number) { return app->String(number); };
    commands.current_article_view = [app = &app] { return app->state().current_article_view; };
    commands.store_reporter = BoxReporter();
    commands.editor_program = [] {
      // The file is read on each call, so a path changed in the dialog applies without a restart.
      // A failed read gives ok = false with the error converted to UTF-8, an empty line gives a
      // default MappedPath, and other text is mapped as a DOS path.
      const ConfigRead editor = ReadOrCreateConfig(EditorPathFile());
      if (!editor.ok) return os::MappedPath{false, {}, streams::Cp866ToUtf8(editor.error)};
      if (editor.text.empty()) return os::MappedPath{};
      return os::MapDosPath(editor.text);
    };
  }

  ArticleWindow* Open(std::unique_ptr<viewer::TextSource> source, const std::string& container_name,
                      const ArticleOrigin& origin) {
    // Without a desktop nothing is loaded, and the source is destroyed with the parameter that
    // owns it.
    if (app.desktop() == nullptr) return nullptr;
    FillCommandServices();
    ArticleWindow* window =
        OpenArticle(*app.desktop(), std::move(source), container_name, origin, context);
    // Stored after a successful open, so a failed one does not put null in place of the current
    // view.
    if (window != nullptr) app.state().current_article_view = window->view();
    return window;
  }

  ShellApplication& app;
  ArticleWindowContext context;
  std::unique_ptr<tables::Cursor> private_index;
  bool private_index_tried = false;
  bool commands_filled = false;
};

std::string ContainerOf(const std::string& store_file) {
  std::string directory, name;
  os::SplitPath(store_file, &directory, &name);
  return name;
}

}  // namespace

ArticleWindow::ArticleWindow(std::unique_ptr<viewer::TextSource> source, viewer::ArticleText text,
                             const ArticleOrigin& origin, ArticleWindowContext context)
    : ui::Window(ui::Rect(ui::Point{0, 0}, kSize), "", ui::kWnNoNumber),
      source_(std::move(source)),
      origin_(origin),
      context_(std::move(context)) {
  SetOptions(options() | ui::kOfTileable | ui::kOfCentered);
  SetHelpCtx(origin.help_ctx);
  ui::ScrollBar* h = StandardScrollBar(ui::kSbHorizontal | ui::kSbHandleKeyboard);
  ui::ScrollBar* v = StandardScrollBar(ui::kSbVertical | ui::kSbHandleKeyboard);
  // The frame is 78 x 20; taking 2 columns and 1 row off each side leaves 74 x 18 cells for the
  // view.
  ui::Rect interior = GetExtent();
  interior.Grow(-2, -1);
  view_ =
      Insert(std::make_unique<viewer::ArticleView>(interior, h, v, std::move(text), context_.view));
  // Read through the view, because `text` was moved into it above and no longer holds the title.
  SetTitle(view_->text().title());
}

// Members are destroyed before the base class destructor runs, so leaving the view to ui::Window
// would free source_ while the view's texts still point at it.
ArticleWindow::~ArticleWindow() {
  // The view's texts point at the source: they go first.
  if (view_ != nullptr) Destroy(view_);
  view_ = nullptr;
}

ui::Palette ArticleWindow::GetPalette() const { return kArticleWindowPalette; }

void ArticleWindow::Close() {
  // A refusal from Valid leaves the window open and the list unshown.
  if (!Valid(ui::kCmClose)) return;
  // The origin and the hook are copied to locals because Destroy deletes this object, and both are
  // needed after that.
  const ArticleOrigin origin = origin_;
  const auto return_to_list = context_.return_to_list;
  if (owner() != nullptr) owner()->Destroy(this);
  // `this` is gone.
  if (origin.return_to_list && return_to_list)
    return_to_list(origin.topic_command, origin.list_index);
}

void ArticleWindow::HandleEvent(ui::Event& event) {
  if (event.what == ui::kEvBroadcast) {
    switch (event.message.command) {
      case article_window_cm::kQueryArticleWindow:
      case article_window_cm::kAcknowledge:
        ClearEvent(event);
        return;
      case viewer::article_cm::kOpenPrivateAddition:
        // Without a pointer to an article number the broadcast is not consumed here and goes on to
        // the base class.
        if (event.message.info_ptr != nullptr) {
          // The number is copied out before ClearEvent, so nothing depends on the event's pointer
          // once it has been consumed.
          const auto article = *static_cast<const std::int32_t*>(event.message.info_ptr);
          ClearEvent(event);
          if (context_.open_private_addition) context_.open_private_addition(article);
          return;
        }
        break;
      default:
        break;
    }
  }
  // May destroy the window (close): nothing of it may be touched afterwards.
  ui::Window::HandleEvent(event);
}

// The text is loaded while `source` is still held here, and ownership moves to the window
// afterwards; the object itself stays at its address, so the text's pointer to it remains valid.
// On failure no window is created, and the source is destroyed on return, after the text that
// refers to it.
ArticleWindow* OpenArticle(ui::Group& desktop, std::unique_ptr<viewer::TextSource> source,
                           const std::string& container_name, const ArticleOrigin& origin,
                           const ArticleWindowContext& context) {
  viewer::ArticleText text =
      viewer::ArticleText::Open(*source, container_name, origin.article, context.view.report);
  if (!text.loaded()) {
    ui::MessageBox(kArticleNotFound, ui::kMfWarning | ui::kMfCancelButton);
    if (origin.return_to_list && context.return_to_list) {
      context.return_to_list(origin.topic_command, origin.list_index);
    }
    return nullptr;
  }
  auto window =
      std::make_unique<ArticleWindow>(std::move(source), std::move(text), origin, context);
  return desktop.Insert(std::move(window));
}

void InstallArticleWindows(ShellApplication& app) {
  // The copy captured by open_article keeps this state alive after the function returns. The other
  // hooks capture the application by reference and rely on it outliving them.
  auto articles = std::make_shared<ProgramArticles>(app);
  ArticleWindowContext& context = articles->context;
  context.view.article_no_of_file = [&app](std::string_view target) {
    return model::ArticleNoOfFile(app.cursor(Table::kFilename), target);
  };
  context.view.report = [&app](int number) {
    ui::MessageBox(app.String(number), ui::kMfError | ui::kMfOKButton);
  };
  context.return_to_list = [&app](std::uint16_t topic_command, int list_index) {
    ShowTopicListAndOpen(app, topic_command, list_index);
  };
  // The context lives in `articles`, which the hooks own; a weak pointer keeps it from owning
  // itself.
  context.open_private_addition = [weak = std::weak_ptr<ProgramArticles>(articles)](
                                      viewer::ArticleNo article) {
    // The lock fails once the hooks have let go of the state; a window that still holds a copy of
    // this function then opens nothing.
    const std::shared_ptr<ProgramArticles> self = weak.lock();
    if (self == nullptr) return;
    const std::string file = os::ResolveIgnoringCase(
        viewer::StoreFilePath(self->app.directory().string(), "", viewer::kPrivateContainer).path);
    // PrivateIndex may give null here, which is passed on to the source as it is. The origin
    // leaves return_to_list false, so closing this window shows no list.
    self->Open(std::make_unique<viewer::StoreTextSource>(self->PrivateIndex(), file, BoxReporter()),
               std::string(viewer::kPrivateContainer),
               {.article = article, .help_ctx = kPrivateHelpCtx});
  };

  app.hooks().open_article = [articles](const ArticleOpening& opening) {
    // The container name is cut from the path of the texts file, so a path ending in "/texts.res"
    // opens container "texts.res".
    ArticleWindow* window = articles->Open(std::make_unique<viewer::StoreTextSource>(
                                               opening.cursor, opening.texts_file, BoxReporter()),
                                           ContainerOf(opening.texts_file),
                                           {.article = opening.article_no,
                                            .list_index = opening.list_index,
                                            .topic_command = opening.topic_command,
                                            .return_to_list = opening.return_to_list,
                                            .help_ctx = opening.help_ctx});
    // Hits are marked after the open because they need the view; a failed open or a plain opening
    // without words skips this.
    if (window != nullptr && !opening.hit_words.empty()) {
      window->view()->ShowWordHits(opening.hit_words);
    }
  };
  app.hooks().history_of = [](ui::View& view) -> std::optional<HistoryPosition> {
    // The cast tells article views from other views: nullopt means "not an article", which differs
    // from an article standing at either end of its history.
    const auto* article = dynamic_cast<const viewer::ArticleView*>(&view);
    if (article == nullptr) return std::nullopt;
    return HistoryPosition{article->HistoryAtFirst(), article->HistoryAtLast()};
  };
}

}  // namespace shell

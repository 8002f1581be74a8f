#include "shell/mover_hooks.h"

#include <memory>
#include <utility>

#include "model/text_store.h"
#include "mover/commands.h"
#include "mover/duplicate_card_prompt.h"
#include "mover/text_file_viewer.h"
#include "platform/os/paths.h"
#include "platform/ui/desktop.h"
#include "viewer/link_markup.h"
#include "widgets/message_boxes.h"

namespace shell {

namespace {

constexpr char kTextStoreName[] = "texts.res";

const model::Reporter& ProgramReporter() {
  static const model::Reporter reporter = widgets::MessageBoxReporter();
  return reporter;
}

// One progress window at a time; it holds no state between loads.
model::Progress& LoadProgress() {
  static widgets::WindowProgress progress;
  return progress;
}

}  // namespace

std::string TextStorePath(ShellApplication& app) {
  const std::string& prefix = app.state().texts_path;
  // A database on a server keeps the store itself; the texts path names no place then.
  if (app.database() != nullptr && app.database()->keeps_store_files()) return kTextStoreName;
  if (prefix.empty()) return (app.directory() / kTextStoreName).string();
  os::MappedPath mapped = os::MapDosPath(prefix + "\\" + kTextStoreName);
  // An unmapped drive leaves a path that opens nothing; the store then says so.
  return mapped.ok ? mapped.path : prefix + "/" + kTextStoreName;
}

std::optional<std::vector<std::string>> ArticleLinesForViewer(ShellApplication& app,
                                                              std::int32_t article) {
  std::optional<std::vector<std::string>> lines =
      model::LoadText(article, &app.cursor(Table::kTexts), TextStorePath(app), ProgramReporter());
  if (!lines) return std::nullopt;
  viewer::LinkIndex links;
  viewer::ParseLinkMarkup(*lines, links);
  return lines;
}

mover::MoverWindow* OpenMoverWindow(ShellApplication& app, const streams::TypeRegistry& registry) {
  if (app.desktop() == nullptr) return nullptr;
  if (ui::View* open = ui::Message(app.desktop(), ui::kEvBroadcast, mover::mover_cm::kQuery)) {
    open->Select();
    app.state().current_mover_window = open;
    return dynamic_cast<mover::MoverWindow*>(open);
  }
  mover::MoverServices services;
  services.carts = &app.cursor(Table::kCarts);
  services.topic_directory = app.directory();
  services.registry = &registry;
  services.reporter = &ProgramReporter();
  services.progress = &LoadProgress();
  services.program_string = [&app](int number) { return app.String(number); };
  services.ask_duplicate = [](std::string_view title, bool* ask) {
    return mover::AskAboutDuplicate(title, ask);
  };
  services.make_text_viewer = [&app](const ui::Rect& bounds, ui::ScrollBar* h, ui::ScrollBar* v,
                                     const model::CardRecord& card) -> std::unique_ptr<ui::View> {
    std::optional<std::vector<std::string>> lines = ArticleLinesForViewer(app, card.ArticleNo());
    if (!lines) return nullptr;
    return std::make_unique<mover::TextFileViewer>(bounds, h, v, std::string(card.Title()),
                                                   std::move(*lines));
  };
  // The window may outlive the application's own members (the views go last at shut-down), so
  // it finds the application anew and finds none then.
  services.on_destroyed = [] {
    if (ShellApplication* running = ShellApplication::Instance()) {
      running->state().current_mover_window = nullptr;
    }
  };
  mover::MoverWindow* window = mover::MoverWindow::Open(*app.desktop(), std::move(services));
  app.state().current_mover_window = window;
  return window;
}

}  // namespace shell

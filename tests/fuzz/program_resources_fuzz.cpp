// The resource files vantaro reads, as it reads them: the input is the image of "Morvalen.mnu"
// or "Morvalen.stl" in a file, and each of the program's loaders takes its object from it
// through the program's registry (shell/menu_resources.h): the menu bar "Menu", placed on the
// first row, copied as a reload copies it and run by the keys; the status line "StatusLine" on
// the last row, with its hints from "Strings"; the pop-up menus "Window", "PopConfig" and
// "PopRefer", placed and run as the program runs them; and the card list dialog "Di" with a card
// list. Whatever the bytes, a loader gives its object or says why not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "browse/card_list_dialog.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_list.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "shell/article_search.h"
#include "shell/hint_status_line.h"
#include "shell/menu_resources.h"
#include "shell/program_strings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

namespace {

constexpr std::string_view kPopupKeys[] = {"Window", "PopConfig", "PopRefer"};

std::string MenuBytes(const ui::Menu& menu) {
  streams::MemoryStream out;
  ui::WriteMenu(out, menu);
  return out.TakeData();
}

// Keys for a running menu, taken before the program's Esc answers close what they opened.
void QueueMenuKeys(ui::Program& program) {
  for (ui::KeyCode key : {ui::kKeyDown, ui::kKeyDown, ui::kKeyRight, ui::kKeyEnd, ui::kKeyLeft,
                          ui::kKeyUp, ui::kKeyHome}) {
    program.PutEvent(ui::Event::Key(key));
  }
}

void RunMenuBar(fuzz::HeadlessProgram& program, const std::string& path,
                const streams::TypeRegistry& registry) {
  streams::Status status;
  std::unique_ptr<ui::MenuBar> bar =
      shell::LoadMenuBar(path, ui::Rect(0, 0, 80, 1), registry, &status);
  if (bar == nullptr) {
    if (status.ok()) fuzz::Broken("no menu bar and no reason");
    return;
  }
  if (bar->menu() != nullptr) {
    // What the reload after the menu builder keeps of the loaded bar.
    const std::unique_ptr<ui::Menu> copy = shell::CloneMenu(*bar->menu());
    if (copy == nullptr || MenuBytes(*copy) != MenuBytes(*bar->menu()))
      fuzz::Broken("a copied menu differs from its menu");
  }
  auto* shown = static_cast<ui::MenuBar*>(program.SetMenuBar(std::move(bar)));
  shown->DrawView();
  // F10 as the status line gives it: the bar opens its first menu.
  QueueMenuKeys(program);
  ui::Event menu = ui::Event::Command(ui::kCmMenu);
  shown->HandleEvent(menu);
  program.DropPendingEvents();
  program.SetMenuBar(nullptr);
}

void ShowStatusLine(fuzz::HeadlessProgram& program, const std::string& path,
                    const streams::TypeRegistry& registry) {
  streams::Status status;
  std::unique_ptr<ui::StatusLine> line =
      shell::LoadStatusLine(path, ui::Rect(0, 22, 80, 23), registry, &status);
  if (line == nullptr) {
    if (status.ok()) fuzz::Broken("no status line and no reason");
    return;
  }
  std::unique_ptr<streams::StringList> strings;
  if (auto* hints = dynamic_cast<shell::HintStatusLine*>(line.get())) {
    strings = shell::LoadResource<streams::StringList>(path, "Strings", registry, nullptr);
    hints->SetStrings(strings.get());
    for (const shell::text::HintNumber& hint : shell::text::kHints) {
      if (hints->Hint(hint.help_ctx).size() > 255) fuzz::Broken("a hint over 255 bytes");
    }
  }
  ui::View* shown = program.desktop()->Insert(std::move(line));
  shown->DrawView();
  fuzz::PressKeys(*shown, {ui::kKeyF1, ui::kKeyF10, ui::MakeKey(0x2D, 0)});
  program.TakeDown(shown);
}

void RunPopupMenus(fuzz::HeadlessProgram& program, const std::string& path,
                   const streams::TypeRegistry& registry) {
  for (std::string_view key : kPopupKeys) {
    streams::Status status;
    std::unique_ptr<ui::MenuBox> popup = shell::LoadPopupMenu(path, key, registry, &status);
    if (popup == nullptr) {
      if (status.ok()) fuzz::Broken("no pop-up menu and no reason");
      continue;
    }
    if (popup->menu() == nullptr) continue;
    popup->Locate(ui::MenuBox::BoundsFor(*popup->menu(), popup->origin(), program.GetExtent()));
    QueueMenuKeys(program);
    (void)program.ExecView(popup.get());
    program.DropPendingEvents();
  }
}

void ShowCardListDialog(fuzz::HeadlessProgram& program, const std::string& path,
                        const streams::TypeRegistry& registry) {
  std::unique_ptr<browse::CardListDialog> dialog = shell::LoadResource<browse::CardListDialog>(
      path, shell::kCardListDialogKey, registry, nullptr);
  if (dialog == nullptr || !fuzz::SmallEnoughToDraw(*dialog)) return;
  std::unique_ptr<model::CardList> list = fuzz::SampleCardList();
  browse::PrepareCardListDialog(*dialog, list.get(), nullptr, 0, /*text_view_mode=*/0);
  ui::View* shown = program.desktop()->Insert(std::move(dialog));
  shown->DrawView();
  program.TakeDown(shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ProcessFile("Morvalen.stl");
  if (!fuzz::WriteFile(path, fuzz::Bytes(data, size))) return 0;
  const streams::TypeRegistry& registry = fuzz::ProgramRegistry();
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  RunMenuBar(program, path, registry);
  ShowStatusLine(program, path, registry);
  RunPopupMenus(program, path, registry);
  ShowCardListDialog(program, path, registry);
  return 0;
}

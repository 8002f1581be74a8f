/*
 * Reads the menu bar, status line and pop-up menus through LoadResource and fits the two bars to
 * the present screen. A failed load passes through as null, with the reason in the status, and the
 * caller picks the substitute, such as MakeEmptyMenuBar.
 */
#include "shell/menu_resources.h"

#include <vector>

#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "shell/commands.h"

namespace shell {

std::unique_ptr<ui::MenuBar> LoadMenuBar(const std::filesystem::path& file, const ui::Rect& row,
                                         const streams::TypeRegistry& registry,
                                         streams::Status* status) {
  std::unique_ptr<ui::MenuBar> bar = LoadResource<ui::MenuBar>(file, kMenuKey, registry, status);
  if (bar != nullptr) {
    // The stored bounds are those of the screen it was made for; the bar spans this one.
    bar->Locate(row);
    // Only the right edge follows a resize, so the bar widens but stays on its row.
    bar->SetGrowMode(ui::kGfGrowHiX);
  }
  return bar;
}

std::unique_ptr<ui::MenuBar> MakeEmptyMenuBar(const ui::Rect& row) {
  std::vector<ui::MenuItem> items;
  items.push_back(ui::MenuItem::Command("~Empty~", cm::kEmptyMenu));
  // Built in memory alone, so it is available when the menu file is not.
  auto bar = std::make_unique<ui::MenuBar>(row, std::make_unique<ui::Menu>(std::move(items)));
  bar->SetGrowMode(ui::kGfGrowHiX);
  return bar;
}

std::unique_ptr<ui::StatusLine> LoadStatusLine(const std::filesystem::path& file,
                                               const ui::Rect& row,
                                               const streams::TypeRegistry& registry,
                                               streams::Status* status) {
  std::unique_ptr<ui::StatusLine> line =
      LoadResource<ui::StatusLine>(file, kStatusLineKey, registry, status);
  if (line != nullptr) {
    line->Locate(row);
    // Top and bottom edges move together with the screen's lower edge, which keeps the line one
    // row high at the bottom while its right edge widens.
    line->SetGrowMode(ui::kGfGrowLoY | ui::kGfGrowHiX | ui::kGfGrowHiY);
  }
  return line;
}

std::unique_ptr<ui::MenuBox> LoadPopupMenu(const std::filesystem::path& file, std::string_view key,
                                           const streams::TypeRegistry& registry,
                                           streams::Status* status) {
  return LoadResource<ui::MenuBox>(file, key, registry, status);
}

std::unique_ptr<ui::Menu> CloneMenu(const ui::Menu& menu) {
  streams::MemoryStream stream;
  ui::WriteMenu(stream, menu);
  // Writing leaves the position at the end, so without the rewind the read would find nothing. The
  // result shares no nodes with the source and may outlive it.
  stream.Seek(0);
  return ui::ReadMenu(stream);
}

}  // namespace shell

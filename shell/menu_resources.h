// The menu bar, the status line and the pop-up menus that vantaro loads from its resource files.
//
// All of them are data: the menu bar stands under "Menu" in "Morvalen.mnu" (type 741, or any
// framework menu bar), the status line under "StatusLine" in "Morvalen.stl" (697, or a plain
// framework status line, which then shows no hints), the pop-up menus under "Window",
// "PopConfig" and "PopRefer" in "Morvalen.stl" (a menu box or pop-up menu). Each loader opens the
// file, takes the object and closes the file again; none keeps anything open.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/resource_file.h"
#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/geometry.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/status_line.h"

namespace shell {

inline constexpr std::string_view kMenuFileName = "Morvalen.mnu";
inline constexpr std::string_view kResourceFileName = "Morvalen.stl";
inline constexpr std::string_view kMenuKey = "Menu";
inline constexpr std::string_view kStatusLineKey = "StatusLine";

// The object under `key` in the resource file `file` as a T; the file is closed again before
// returning. Null with the reason in *status when the file or the key is missing, damaged or
// holds another type.
template <typename T>
std::unique_ptr<T> LoadResource(const std::filesystem::path& file, std::string_view key,
                                const streams::TypeRegistry& registry, streams::Status* status) {
  streams::Status local;
  streams::Status& s = status != nullptr ? *status : local;
  std::unique_ptr<streams::ResourceFile> resources =
      streams::ResourceFile::OpenFile(file.string(), streams::FileMode::kRead, &s);
  if (resources == nullptr) return nullptr;
  resources->set_registry(registry);
  std::unique_ptr<T> object = resources->GetAs<T>(key, &s);
  (void)resources->Close();
  return object;
}

// The menu bar under "Menu" in `file`, placed on `row` (the first screen row); null with the
// reason in *status when the file or the key is missing or damaged.
std::unique_ptr<ui::MenuBar> LoadMenuBar(const std::filesystem::path& file, const ui::Rect& row,
                                         const streams::TypeRegistry& registry,
                                         streams::Status* status = nullptr);
// The bar with the one item "~Empty~" (command 9999, no key, no help context) on `row`.
std::unique_ptr<ui::MenuBar> MakeEmptyMenuBar(const ui::Rect& row);

// The status line under "StatusLine" in `file`, placed on `row` (the last screen row); null
// when it cannot be loaded.
std::unique_ptr<ui::StatusLine> LoadStatusLine(const std::filesystem::path& file,
                                               const ui::Rect& row,
                                               const streams::TypeRegistry& registry,
                                               streams::Status* status = nullptr);

// The pop-up menu under `key` in `file`; null with the reason in *status when it is missing or
// is not a menu box.
std::unique_ptr<ui::MenuBox> LoadPopupMenu(const std::filesystem::path& file, std::string_view key,
                                           const streams::TypeRegistry& registry,
                                           streams::Status* status = nullptr);

// A deep copy of a menu tree.
std::unique_ptr<ui::Menu> CloneMenu(const ui::Menu& menu);

}  // namespace shell

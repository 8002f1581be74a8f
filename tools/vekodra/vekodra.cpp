#include "tools/vekodra/vekodra.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "cards/menu_bar_741.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/type_registry.h"

namespace vekodra {

using namespace streams::literals;

namespace {

bool IsTopicItem(const ui::MenuItem& item) {
  return !item.IsSeparator() && !item.IsSubmenu() && item.command >= kTopicFirst &&
         item.command <= kTopicLast;
}

std::vector<ui::MenuItem> TopicItems(const std::vector<std::string>& names) {
  std::vector<ui::MenuItem> items;
  for (std::size_t n = 0; n < names.size() && n <= kTopicLast - kTopicFirst; ++n) {
    if (names[n].empty()) continue;
    items.push_back(ui::MenuItem::Command(names[n], static_cast<std::uint16_t>(kTopicFirst + n)));
  }
  return items;
}

// The first menu in the tree (depth first, the menu itself first) that holds a topic item.
ui::Menu* FindTopicMenu(ui::Menu& menu) {
  for (const ui::MenuItem& item : menu.items) {
    if (IsTopicItem(item)) return &menu;
  }
  for (ui::MenuItem& item : menu.items) {
    if (item.IsSubmenu() && item.submenu != nullptr) {
      if (ui::Menu* found = FindTopicMenu(*item.submenu)) return found;
    }
  }
  return nullptr;
}

const streams::TypeRegistry& Registry() {
  static streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry;
    (void)cards::RegisterMenuBar741(*r);
    (void)r->Register<ui::MenuBar>(ui::MenuBar::kTypeId, "menu bar");
    (void)r->Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                 "string collection");
    return r;
  }();
  return *registry;
}

std::string Native(const std::filesystem::path& directory, std::string_view name) {
  return os::FindFileIgnoringCase(directory.string(), std::string(name));
}

}  // namespace

void RebuildTopicItems(ui::Menu& menu, const std::vector<std::string>& names) {
  std::vector<ui::MenuItem> topics = TopicItems(names);
  ui::Menu* target = FindTopicMenu(menu);
  if (target == nullptr) {
    auto submenu = std::make_unique<ui::Menu>(std::move(topics));
    menu.items.insert(menu.items.begin(),
                      ui::MenuItem::Sub(std::string("~Т~емы"_cp), std::move(submenu)));
    return;
  }
  std::vector<ui::MenuItem> rebuilt;
  bool placed = false;
  for (ui::MenuItem& item : target->items) {
    if (!IsTopicItem(item)) {
      rebuilt.push_back(std::move(item));
    } else if (!placed) {
      for (ui::MenuItem& topic : topics) rebuilt.push_back(std::move(topic));
      placed = true;
    }
  }
  target->items = std::move(rebuilt);
  target->default_item = 0;
}

std::string RebuildMenuFile(const std::filesystem::path& directory) {
  const std::string names_path = Native(directory, "NameCol.col");
  streams::FileStream names_file(names_path, streams::FileMode::kRead);
  if (!names_file.ok()) return "cannot read " + names_path + ": " + names_file.status().ToString();
  names_file.set_registry(Registry());
  std::unique_ptr<streams::StringCollection> names =
      names_file.ReadObjectAs<streams::StringCollection>();
  if (names == nullptr) {
    return names_path + " holds no string collection: " + names_file.status().ToString();
  }
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < names->size(); ++i) entries.push_back(names->At(i));

  const std::string menu_path = Native(directory, "Morvalen.mnu");
  streams::Status status;
  std::unique_ptr<streams::ResourceFile> old;
  if (std::filesystem::exists(menu_path)) {
    old = streams::ResourceFile::OpenFile(menu_path, streams::FileMode::kRead, &status);
    if (old == nullptr) return "cannot read " + menu_path + ": " + status.ToString();
    old->set_registry(Registry());
  }
  std::unique_ptr<ui::MenuBar> bar;
  if (old != nullptr && old->Contains("Menu")) {
    bar = old->GetAs<ui::MenuBar>("Menu", &status);
    if (bar == nullptr) return menu_path + ": the menu bar \"Menu\": " + status.ToString();
  } else {
    bar = std::make_unique<cards::MenuBar741>(ui::Rect(0, 0, 80, 1), std::make_unique<ui::Menu>());
  }
  if (bar->menu() == nullptr) bar->SetMenu(std::make_unique<ui::Menu>());
  RebuildTopicItems(*bar->menu(), entries);

  const std::string temp = menu_path + ".new";
  std::unique_ptr<streams::ResourceFile> out = streams::ResourceFile::CreateFile(temp, &status);
  if (out == nullptr) return "cannot write " + temp + ": " + status.ToString();
  if (old != nullptr) {
    for (const streams::ResourceEntry& entry : old->Keys()) {
      if (entry.key == "Menu") continue;
      std::string record;
      status = old->ReadRaw(entry.key, &record);
      if (status.ok()) status = out->PutRaw(entry.key, record);
      if (!status.ok()) {
        std::remove(temp.c_str());
        return menu_path + ": resource " + entry.key + ": " + status.ToString();
      }
    }
  }
  status = out->Put("Menu", *bar);
  if (status.ok()) status = out->Close();
  if (!status.ok()) {
    std::remove(temp.c_str());
    return "cannot write " + temp + ": " + status.ToString();
  }
  if (std::rename(temp.c_str(), menu_path.c_str()) != 0) {
    std::remove(temp.c_str());
    return "cannot replace " + menu_path;
  }
  return {};
}

int RunVekodra(int argc, const char* const* argv, std::string* out, std::string* err) {
  std::filesystem::path directory = ".";
  if (argc > 2) {
    *err += "usage: vekodra [DIRECTORY]\n";
    return 2;
  }
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
      *out +=
          "usage: vekodra [DIRECTORY]\n"
          "Rebuilds the topic items of Morvalen.mnu in DIRECTORY (default: the current one)\n"
          "from NameCol.col: entry n becomes the item with command 10000 + n.\n";
      return 0;
    }
    directory = argv[1];
  }
  const std::string error = RebuildMenuFile(directory);
  if (!error.empty()) {
    *err += "vekodra: " + error + "\n";
    return 1;
  }
  return 0;
}

}  // namespace vekodra

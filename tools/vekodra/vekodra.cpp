/*
 * Rebuilds the topic items of a stored menu bar from a collection of names and carries the menu
 * file's other resources over as raw bytes. RunVekodra handles the command line and hands the
 * directory to RebuildMenuFile, which loads the names, takes the old bar apart with ReadBar or
 * starts one with NewBarHead, and lets RebuildTopicItems change the menu tree. Head and menu are
 * then joined again and written to a temporary file, which replaces the old one only after it has
 * closed without error. Errors travel up as text, and an empty string means success.
 */
#include "tools/vekodra/vekodra.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/os/command_line.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/menu_bar.h"
#include "widgets/program_menu_bar.h"

namespace vekodra {

using namespace streams::literals;

namespace {

// An item counts as a topic by its command number alone, both ends of the range included; its
// title plays no part.
bool IsTopicItem(const ui::MenuItem& item) {
  return !item.IsSeparator() && !item.IsSubmenu() && item.command >= model::kTopicCommandFirst &&
         item.command <= model::kTopicCommandLast;
}

// The command comes from the position in `names`, so an empty name yields no item but still uses
// up its number: {"A", "", "C"} gives kTopicCommandFirst and kTopicCommandFirst + 2.
std::vector<ui::MenuItem> TopicItems(const std::vector<std::string>& names) {
  std::vector<ui::MenuItem> items;
  // Names past the end of the command range are dropped; a higher number would not be recognised
  // by IsTopicItem on the next run.
  for (std::size_t n = 0;
       n < names.size() && n <= model::kTopicCommandLast - model::kTopicCommandFirst; ++n) {
    if (names[n].empty()) continue;
    items.push_back(
        ui::MenuItem::Command(names[n], static_cast<std::uint16_t>(model::kTopicCommandFirst + n)));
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
      // The result points into the tree itself, so the caller can edit that menu in place.
      if (ui::Menu* found = FindTopicMenu(*item.submenu)) return found;
    }
  }
  return nullptr;
}

// The program's menu bar type; a plain framework menu bar (40) is read too and keeps its id.
// Every stored view begins with 22 bytes of view fields (formats.md), after the 2-byte type id.
constexpr std::size_t kViewFieldsEnd = 2 + 22;

// A stored menu bar taken apart: the type id and view fields are written back as they were, so
// the builder changes nothing but the menu.
struct StoredBar {
  std::string head;  // type id and view fields
  std::unique_ptr<ui::Menu> menu;
};

// Returns an empty string on success, otherwise the reason. `bar->head` is set only once the menu
// has been read without error.
std::string ReadBar(std::string_view record, StoredBar* bar) {
  if (record.size() < kViewFieldsEnd) return "the record is too short for a menu bar";
  // The id is stored low byte first: bytes 0x28 0x00 give 40. Going through uint8_t keeps a byte
  // of 0x80 or more from being sign-extended where char is signed.
  const auto id = static_cast<std::uint16_t>(static_cast<std::uint8_t>(record[0]) |
                                             static_cast<std::uint8_t>(record[1]) << 8);
  if (id != widgets::ProgramMenuBar::kTypeId && id != ui::MenuBar::kTypeId) {
    return "type " + std::to_string(id) + " is not a menu bar";
  }
  // The stream borrows the bytes of `record` and starts right after the view fields, where the
  // menu begins.
  streams::MemoryStream in(streams::Borrowed{record.substr(kViewFieldsEnd)});
  bar->menu = ui::ReadMenu(in);
  if (!in.ok()) return in.status().ToString();
  bar->head = std::string(record.substr(0, kViewFieldsEnd));
  return {};
}

// The head of a new bar across the first row of an 80-column screen, under the program's id.
std::string NewBarHead() {
  // A framework bar stores itself here, so the view fields get its own defaults; only the first 24
  // bytes are kept, and the empty menu behind them is cut off.
  ui::MenuBar bar(ui::Rect(0, 0, 80, 1), std::make_unique<ui::Menu>());
  streams::MemoryStream out;
  out.WriteObject(bar);
  std::string head = std::string(out.data().substr(0, kViewFieldsEnd));
  // Replaces the framework's type id, low byte first as ReadBar expects it.
  head[0] = static_cast<char>(widgets::ProgramMenuBar::kTypeId & 0xFF);
  head[1] = static_cast<char>(widgets::ProgramMenuBar::kTypeId >> 8);
  return head;
}

std::string Native(const std::filesystem::path& directory, std::string_view name) {
  return os::FindFileIgnoringCase(directory.string(), std::string(name));
}

}  // namespace

// The new topics go in as one block where the first old topic stood, and the other items keep
// their order. With topics A and B, a menu of Open, old topic, separator, old topic becomes Open,
// A, B, separator.
void RebuildTopicItems(ui::Menu& menu, const std::vector<std::string>& names) {
  std::vector<ui::MenuItem> topics = TopicItems(names);
  ui::Menu* target = FindTopicMenu(menu);
  if (target == nullptr) {
    auto submenu = std::make_unique<ui::Menu>(std::move(topics));
    // Without any topic item in the tree, a new submenu becomes the first entry of the top menu.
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
      // Later old topics match neither branch and so are left out of the rebuilt list.
      for (ui::MenuItem& topic : topics) rebuilt.push_back(std::move(topic));
      placed = true;
    }
  }
  target->items = std::move(rebuilt);
  // Positions may have shifted, so an earlier default could now mean a different item.
  target->default_item = 0;
}

std::string RebuildMenuFile(const std::filesystem::path& directory) {
  const std::string names_path = Native(directory, "NameCol.col");
  streams::FileStream names_file(names_path, streams::FileMode::kRead);
  if (!names_file.ok()) return "cannot read " + names_path + ": " + names_file.status().ToString();
  streams::TypeRegistry registry;
  (void)registry.Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                     "string collection");
  // The registry has to be in place before the read, which uses it to turn the stored type id into
  // an object.
  names_file.set_registry(registry);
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
  // A missing menu file is no error: `old` stays null and a new file is built with just the menu
  // bar.
  if (std::filesystem::exists(menu_path)) {
    old = streams::ResourceFile::OpenFile(menu_path, streams::FileMode::kRead, &status);
    if (old == nullptr) return "cannot read " + menu_path + ": " + status.ToString();
  }
  StoredBar bar;
  if (old != nullptr && old->Contains("Menu")) {
    std::string record;
    status = old->ReadRaw("Menu", &record);
    if (!status.ok()) return menu_path + ": the menu bar \"Menu\": " + status.ToString();
    if (std::string error = ReadBar(record, &bar); !error.empty()) {
      return menu_path + ": the menu bar \"Menu\": " + error;
    }
  } else {
    bar.head = NewBarHead();
    bar.menu = std::make_unique<ui::Menu>();
  }
  RebuildTopicItems(*bar.menu, entries);
  streams::MemoryStream record;
  record.WriteBytes(bar.head);
  ui::WriteMenu(record, *bar.menu);
  if (!record.ok()) return "the new menu: " + record.status().ToString();

  // The temporary file sits beside the menu file, so the final rename stays within one directory.
  const std::string temp = menu_path + ".new";
  std::unique_ptr<streams::ResourceFile> out = streams::ResourceFile::CreateFile(temp, &status);
  if (out == nullptr) return "cannot write " + temp + ": " + status.ToString();
  if (old != nullptr) {
    for (const streams::ResourceEntry& entry : old->Keys()) {
      // The old bar is skipped because its rebuilt record is put in after the loop.
      if (entry.key == "Menu") continue;
      std::string raw;
      // Raw copying needs no registered types, so resources of kinds unknown to this program pass
      // through too.
      status = old->ReadRaw(entry.key, &raw);
      if (status.ok()) status = out->PutRaw(entry.key, raw);
      if (!status.ok()) {
        // The writer is released before its file is deleted, since some systems refuse to remove
        // an open file.
        out.reset();
        std::remove(temp.c_str());
        return menu_path + ": resource " + entry.key + ": " + status.ToString();
      }
    }
  }
  status = out->PutRaw("Menu", record.data());
  // Close is checked as well, so a failure while finishing the file still leaves the old menu file
  // in place.
  if (status.ok()) status = out->Close();
  if (!status.ok()) {
    out.reset();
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
  static constexpr std::string_view kHelp =
      "usage: vekodra [DIRECTORY]\n"
      "\n"
      "The menu builder: rebuilds the topic items of the menu bar \"Menu\" in\n"
      "DIRECTORY/Morvalen.mnu (default: the current directory) from NameCol.col there:\n"
      "entry n becomes the item with command 10000 + n; the rest of the file stays.\n"
      "vantaro runs it with an empty command line.\n"
      "\n"
      "  --help     show this text\n"
      "  --version  show the version\n"
      "\n"
      "Exit codes:\n"
      "  0  done\n"
      "  1  failed (a message on standard error; Morvalen.mnu is as it was)\n"
      "  2  bad usage (one line on standard error)\n";
  const os::ProgramInfo program{"vekodra", kHelp};
  std::ostringstream out_text, err_text;
  os::CommandLine line;
  const std::optional<int> answered =
      os::ReadCommandLine(program, {}, os::Arguments(argc, argv), out_text, err_text, &line);
  // The usage message has to be written before the buffered text is copied to `err` below; the
  // exit code for it follows after that.
  if (!answered && line.operands().size() > 1) {
    (void)os::UsageError(err_text, program.name, "takes at most one directory");
  }
  *out += out_text.str();
  *err += err_text.str();
  // A value here means the command line reader has already settled the run, and it is the exit
  // code to return.
  if (answered) return *answered;
  if (line.operands().size() > 1) return os::kExitUsage;
  const std::filesystem::path directory = line.operands().empty() ? "." : line.operands()[0];
  const std::string error = RebuildMenuFile(directory);
  if (!error.empty()) {
    *err += "vekodra: " + error + "\n";
    return 1;
  }
  return 0;
}

}  // namespace vekodra

// Writes the seeds that no resource script compiles, with the program's own writers, for
// tests/fuzz/make-seeds:
//
//   fuzz_seed_writer SEEDS_DIR [RESOURCE_FILE...]
//
// search_results_fuzz/: "search.col" files as F3 saves them (shell::SaveSearchResults): hits with
// marks and one empty list. program_view_fuzz/: an editor window, a memo with its text, a bare
// editor and an indicator; and every view record of each RESOURCE_FILE (the demo's compiled
// "Morvalen.stl" and "Morvalen.mnu"), as it is stored there, named FILE-KEY.obj; the card list
// dialog "Di" also as card_list_dialog_fuzz/di.obj. Exit code 0, or 1 with a message.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "model/card_list.h"
#include "model/card_mark.h"
#include "model/card_record.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/editor_window.h"
#include "platform/ui/indicator.h"
#include "platform/ui/memo.h"
#include "shell/article_search.h"
#include "shell/registrations.h"

namespace {

using namespace streams::literals;
namespace fs = std::filesystem;

bool Fail(const std::string& message) {
  std::cerr << "fuzz_seed_writer: " << message << "\n";
  return false;
}

bool WriteBytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? true : Fail("cannot write " + path.string());
}

bool WriteObject(const fs::path& path, const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  if (!out.ok()) return Fail("cannot store " + path.string() + ": " + out.status().ToString());
  return WriteBytes(path, out.data());
}

// Hits of a title search: topic 0, marks in both columns, two cards with a saved attribute.
bool WriteSearchResults(const fs::path& dir) {
  model::CardList hits(1, 1);
  hits.set_duplicates(false);
  const std::string_view titles[] = {"APPLE", "Apple", "Рыба"_cp, "рыбалка"_cp};
  std::int32_t number = 10;
  for (std::string_view title : titles) {
    auto card = model::CardRecord::Create(0, number);
    card->SetTitle(title);
    card->SetInfo1("info "_cp);
    card->SetInfo2("Раздел"_cp);
    if (number % 20 == 0) card->SetMarkFirst("a");
    card->SetMarkSecond(number == 30 ? "7" : "");
    card->SetDate({12, 5, 1994});
    if (!hits.Insert(card).inserted) return Fail("a search hit was not taken");
    number += 10;
  }
  std::unique_ptr<streams::Streamable> mark = std::make_unique<model::CardMark>(20, 3);
  std::unique_ptr<streams::Streamable> other = std::make_unique<model::CardMark>(40, 1);
  if (!hits.marks().Insert(mark).ok() || !hits.marks().Insert(other).ok())
    return Fail("the marks were not taken");
  const model::CardList empty(1, 1);
  fs::create_directories(dir);
  for (const auto& [name, list] :
       {std::pair{"hits.col", &std::as_const(hits)}, std::pair{"empty.col", &empty}}) {
    const streams::Status status = shell::SaveSearchResults(*list, (dir / name).string());
    if (!status.ok()) return Fail(std::string(name) + ": " + status.ToString());
  }
  return true;
}

// The editor's records, which no resource script holds.
bool WriteEditorRecords(const fs::path& dir) {
  ui::EditorWindow window(ui::Rect(0, 0, 60, 16), "NOTES.TXT", 1);
  if (window.editor() == nullptr ||
      !window.editor()->SetText("Первая строка\r\nsecond line\twith a tab\r\n"_cp).ok()) {
    return Fail("the editor window took no text");
  }
  ui::Memo memo(ui::Rect(0, 0, 30, 6), nullptr, nullptr, nullptr, 200);
  if (!memo.SetText("a memo\r\nof two lines").ok()) return Fail("the memo took no text");
  ui::Editor editor(ui::Rect(0, 0, 30, 6), nullptr, nullptr, nullptr, 64);
  ui::Indicator indicator(ui::Rect(0, 0, 12, 1));
  return WriteObject(dir / "editor-window.obj", window) && WriteObject(dir / "memo.obj", memo) &&
         WriteObject(dir / "editor.obj", editor) && WriteObject(dir / "indicator.obj", indicator);
}

// A file name part for a resource key: letters and digits, anything else as "_".
std::string FilePart(std::string_view key) {
  std::string part;
  for (char c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    part.push_back(plain ? c : '_');
  }
  return part;
}

bool WriteResourceViews(const fs::path& seeds, const std::string& file,
                        const streams::TypeRegistry& registry) {
  streams::Status status;
  auto resources = streams::ResourceFile::OpenFile(file, streams::FileMode::kRead, &status);
  if (resources == nullptr) return Fail(file + ": " + status.ToString());
  resources->set_registry(registry);
  const std::string stem = FilePart(fs::path(file).filename().string());
  for (const streams::ResourceEntry& entry : resources->Keys()) {
    std::string raw;
    if (!resources->ReadRaw(entry.key, &raw).ok()) return Fail(file + ": cannot read " + entry.key);
    if (resources->GetAs<ui::View>(entry.key, nullptr) == nullptr) continue;
    const std::string name = stem + "-" + FilePart(entry.key) + ".obj";
    if (!WriteBytes(seeds / "program_view_fuzz" / name, raw)) return false;
    if (entry.key == shell::kCardListDialogKey &&
        !WriteBytes(seeds / "card_list_dialog_fuzz" / "di.obj", raw)) {
      return false;
    }
  }
  return resources->Close().ok() ? true : Fail(file + ": cannot close");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fuzz_seed_writer SEEDS_DIR [RESOURCE_FILE...]\n";
    return 2;
  }
  const fs::path seeds = argv[1];
  streams::TypeRegistry registry;
  if (!shell::RegisterProgramTypes(registry).ok()) {
    Fail("the program's types do not register");
    return 1;
  }
  if (!WriteSearchResults(seeds / "search_results_fuzz") ||
      !WriteEditorRecords(seeds / "program_view_fuzz")) {
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    if (!WriteResourceViews(seeds, argv[i], registry)) return 1;
  }
  return 0;
}

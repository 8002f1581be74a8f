// "search.col", the last search's card list, as F4 reads it (shell::ReadSearchResults, through
// the program's registry): the bytes give a card list or a reason. A list that reads takes its
// marks, saves as F3 saves it and reads back as the same bytes, and is shown in the card list
// dialog "Di", searched and marked by keys, and saved again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "browse/card_list_dialog.h"
#include "model/card_list.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "shell/article_search.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"

namespace {

// The card list dialog of the demo's "Morvalen.stl", kept beside the seeds.
const std::string& DialogRecord() {
  static const std::string* record = [] {
    std::ifstream in(VANTARO_FUZZ_SEEDS "/card_list_dialog_fuzz/di.obj", std::ios::binary);
    auto* bytes = new std::string(std::istreambuf_iterator<char>(in), {});
    if (bytes->empty()) std::abort();
    return bytes;
  }();
  return *record;
}

std::string Stored(const model::CardList& list) {
  streams::MemoryStream out;
  out.WriteObject(list);
  return out.TakeData();
}

// Saves `list` as F3 does and reads it back as F4 does: the same list, byte for byte.
void SaveAndReadBack(const model::CardList& list, const std::string& path) {
  if (!shell::SaveSearchResults(list, path).ok()) return;
  streams::Status status;
  std::unique_ptr<model::CardList> again =
      shell::ReadSearchResults(path, fuzz::ProgramRegistry(), &status);
  if (again == nullptr) fuzz::Broken("a saved search result does not read back");
  if (Stored(*again) != Stored(list)) fuzz::Broken("a saved search result reads back as another");
}

void ShowInDialog(model::CardList& list) {
  std::unique_ptr<ui::View> view =
      fuzz::LoadAndStoreAgain<ui::View>(DialogRecord(), fuzz::ProgramRegistry());
  auto* dialog = dynamic_cast<browse::CardListDialog*>(view.get());
  if (dialog == nullptr) std::abort();
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  browse::PrepareCardListDialog(*dialog, &list, nullptr, 0, /*text_view_mode=*/0);
  ui::View* placed = program.desktop()->Insert(std::move(view));
  // The title list searches, the mark columns mark (a letter, a digit), the rest moves.
  for (int turn = 0; turn < 4; ++turn) {
    fuzz::PressKeys(*dialog,
                    {ui::MakeKey(0x1E, 'a'), ui::MakeKey(0x21, 0xA0), ui::kKeyDown,
                     ui::MakeKey(0x0B, '0'), ui::kKeyEnd, ui::kKeyBack, ui::kKeyPgUp, ui::kKeyTab});
  }
  program.TakeDown(placed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ProcessFile("search.col");
  static const std::string saved = fuzz::ProcessFile("search-saved.col");
  if (!fuzz::WriteFile(path, fuzz::Bytes(data, size))) return 0;
  streams::Status status;
  std::unique_ptr<model::CardList> list =
      shell::ReadSearchResults(path, fuzz::ProgramRegistry(), &status);
  if (list == nullptr) {
    if (status.ok()) fuzz::Broken("no card list and no reason");
    return 0;
  }
  list->ApplyMarks();
  SaveAndReadBack(*list, saved);
  ShowInDialog(*list);
  SaveAndReadBack(*list, saved);
  return 0;
}

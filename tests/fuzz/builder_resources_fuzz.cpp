// "Morvalen.stl" as the builder (tulmeso) reads it, through its own registry
// (builder::RegisterBuilderTypes): the input is the image of the file, and each of the builder's
// keys (builder/builder_dialogs.h) is loaded as the builder loads it and given what the builder
// gives it: the menu bar and the status line placed on their rows; the topic tree's outline and
// the pick dialog's outline the topics; the topic, rename, article and date dialogs texts in the
// views builder_dialogs.h finds in them; the card fields dialogs a card image; the find dialog a
// card list. Each is drawn and driven by keys, and what the builder then reads from it is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "browse/card_list_dialog.h"
#include "browse/topic_outline.h"
#include "browse/topic_pick_dialog.h"
#include "builder/builder_app.h"
#include "builder/builder_dialogs.h"
#include "builder/dialog_values.h"
#include "builder/topic_table.h"
#include "model/card_record.h"
#include "platform/streams/cp866.h"
#include "platform/streams/resource_file.h"
#include "platform/ui/cluster.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/status_line.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"
#include "tests/fuzz/view_fuzz_support.h"
#include "widgets/card_fields_dialog.h"

namespace {

using namespace streams::literals;

const streams::TypeRegistry& BuilderRegistry() {
  return fuzz::RegistryOf<builder::RegisterBuilderTypes>();
}

// Texts at namespace scope, where clang 14 compiles them.
constexpr std::string_view kReference = "~С~правочник"_cp;
constexpr std::string_view kPrograms = "Программы"_cp;
constexpr std::string_view kData = "~Д~анные"_cp;
constexpr std::string_view kCardTitle = "Заголовок статьи"_cp;

// Three topics with an empty entry between, as the builder reads the topic files.
const builder::TopicTable& Topics() {
  static const builder::TopicTable* topics = [] {
    auto* table = new builder::TopicTable();
    if (!table->Add(0, kReference, "a:\\").empty() ||
        !table->Add(1, kPrograms, "b:\\work\\").empty() || !table->Add(3, kData, "").empty()) {
      std::abort();
    }
    return table;
  }();
  return *topics;
}

// The object under `key` in the resource file `path` as a T, loaded as the builder loads it.
template <typename T>
std::unique_ptr<T> Load(const std::string& path, std::string_view key) {
  streams::Status status;
  std::unique_ptr<streams::ResourceFile> resources =
      streams::ResourceFile::OpenFile(path, streams::FileMode::kRead, &status);
  if (resources == nullptr) return nullptr;
  resources->set_registry(BuilderRegistry());
  std::unique_ptr<T> object = resources->GetAs<T>(key, &status);
  if (object == nullptr && status.ok()) fuzz::Broken("no object and no reason");
  (void)resources->Close();
  return object;
}

// Shows `view` on the desktop, gives it keys as a user fills a dialog, and takes it down after
// `read` has read what the builder reads from it.
template <typename Read>
void Drive(std::unique_ptr<ui::View> view, Read read) {
  if (!fuzz::SmallEnoughToDraw(*view)) return;
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  ui::View* shown = program.desktop()->Insert(std::move(view));
  shown->DrawView();
  fuzz::PressKeys(*shown, {ui::MakeKey(0x02, '1'), ui::MakeKey(0x33, ','), ui::MakeKey(0x21, 0xA0),
                           ui::kKeyTab, ui::MakeKey(0x03, '2'), ui::kKeyDown, ui::kKeyEnter,
                           ui::kKeyTab, ui::kKeyBack, ui::MakeKey(0x34, '.'), ui::kKeyShiftTab});
  read();
  program.TakeDown(shown);
}

void MenuAndStatusLine(const std::string& path) {
  fuzz::HeadlessProgram& program = fuzz::HeadlessProgram::Get();
  if (std::unique_ptr<ui::MenuBar> bar = Load<ui::MenuBar>(path, builder::kMenuKey)) {
    bar->Locate(ui::Rect(0, 0, 80, 1));
    ui::View* shown = program.desktop()->Insert(std::move(bar));
    shown->DrawView();
    program.TakeDown(shown);
  }
  if (std::unique_ptr<ui::StatusLine> line = Load<ui::StatusLine>(path, builder::kStatusKey)) {
    line->Locate(ui::Rect(0, 22, 80, 23));
    ui::View* shown = program.desktop()->Insert(std::move(line));
    shown->DrawView();
    program.TakeDown(shown);
  }
}

void TopicDialogs(const std::string& path) {
  if (std::unique_ptr<ui::Dialog> dialog = Load<ui::Dialog>(path, builder::kTopicsKey)) {
    // The first topic outline among its views, as the builder takes it.
    browse::TopicOutline* outline = nullptr;
    for (ui::View* view : dialog->Subviews()) {
      if (outline == nullptr) outline = dynamic_cast<browse::TopicOutline*>(view);
    }
    if (outline != nullptr) {
      outline->SetRoot(builder::TopicNodes(Topics()));
      outline->Focused(builder::TopicLine(Topics(), 1));
      Drive(std::move(dialog), [outline] {
        if (const ui::OutlineNode* node = outline->FocusedNode()) {
          (void)builder::TopicOfNodeText(node->text);
        }
      });
    }
  }
  if (std::unique_ptr<ui::Dialog> dialog = Load<ui::Dialog>(path, builder::kTopicKey)) {
    if (const auto views = builder::TopicViewsOf(*dialog)) {
      views->number->SetValue(static_cast<std::int16_t>(Topics().FreeNumber()));
      Drive(std::move(dialog), [&views] {
        (void)widgets::ParseDecimal(views->number->text());
        builder::TopicTable table = Topics();
        (void)table.Add(4, views->name->text(), views->file_string->text());
      });
    }
  }
  if (std::unique_ptr<ui::Dialog> dialog = Load<ui::Dialog>(path, builder::kRenameKey)) {
    if (const auto views = builder::NameViewsOf(*dialog)) {
      views->name->SetText(Topics().MenuText(1));
      Drive(std::move(dialog), [&views] {
        builder::TopicTable table = Topics();
        (void)table.Rename(1, views->name->text());
      });
    }
  }
  if (auto dialog = Load<browse::TopicPickDialog>(path, builder::kPickKey)) {
    auto* outline = dynamic_cast<browse::TopicOutline*>(dialog->topic_view());
    ui::InputLine* line = dialog->input_line();
    if (outline != nullptr && line != nullptr) {
      outline->SetRoot(builder::TopicNodes(Topics()));
      line->SetText("1; 3;");
      Drive(std::move(dialog),
            [line] { (void)builder::ParsePickedTopics(line->text(), Topics()); });
    }
  }
}

void CardDialogs(const std::string& path) {
  model::CardRecord card(1, 7);
  card.SetTitle(kCardTitle);
  card.SetInfo1("info");
  for (std::string_view key : {builder::kCardKey, builder::kEditKey}) {
    auto dialog = Load<widgets::CardFieldsDialog>(path, key);
    if (dialog == nullptr || dialog->first() == nullptr) continue;
    widgets::CardFieldsDialog* fields = dialog.get();
    model::CardRecord::Image image = card.image();
    fields->SetData(image);
    Drive(std::move(dialog), [fields, &image] {
      fields->GetData(image);
      model::CardRecord read;
      read.CopyImageIn(image.data());
      if (read.Title().size() > model::CardRecord::kTitleMax)
        fuzz::Broken("a title longer than its field");
    });
  }
  if (auto find = Load<browse::CardListDialog>(path, builder::kFindKey)) {
    if (find->title_list() == nullptr) return;
    std::unique_ptr<model::CardList> list = fuzz::SampleCardList();
    browse::PrepareCardListDialog(*find, list.get(), nullptr, 0, 0);
    Drive(std::move(find), [] {});
  }
}

void ArticleAndDateDialogs(const std::string& path) {
  if (std::unique_ptr<ui::Dialog> dialog = Load<ui::Dialog>(path, builder::kArticleKey)) {
    if (const auto views = builder::ArticleViewsOf(*dialog)) {
      views->number->SetText("42");
      views->link_name->SetText("zagolovok");
      views->file->SetText("article.txt");
      Drive(std::move(dialog), [&views] {
        (void)widgets::ParseDecimal(views->number->text());
        (void)views->source->value();
      });
    }
  }
  if (std::unique_ptr<ui::Dialog> dialog = Load<ui::Dialog>(path, builder::kDateKey)) {
    if (const auto views = builder::DateViewsOf(*dialog)) {
      views->date->SetText(builder::DateText({12, 5, 1994}));
      Drive(std::move(dialog), [&views] { (void)builder::ParseDate(views->date->text()); });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ProcessFile("builder-Morvalen.stl");
  if (!fuzz::WriteFile(path, fuzz::Bytes(data, size))) return 0;
  MenuAndStatusLine(path);
  TopicDialogs(path);
  CardDialogs(path);
  ArticleAndDateDialogs(path);
  return 0;
}

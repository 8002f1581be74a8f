// Compiled resources of the program's own view types load through the program's own classes:
// the card list dialog finds its lists, the topic pick dialog its outline and input line, the
// card fields dialog its three fields; and each stores back to the bytes vantres wrote.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "browse/card_list_dialog.h"
#include "browse/card_list_types.h"
#include "browse/topic_outline.h"
#include "browse/topic_pick_dialog.h"
#include "model/card_list.h"
#include "model/card_record.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/list_types.h"
#include "tests/tools/vantres/test_files.h"
#include "tools/vantres/script_compiler.h"
#include "widgets/card_fields_dialog.h"
#include "widgets/number_input_line.h"
#include "widgets/program_menu_bar.h"
#include "widgets/registrations.h"

namespace vantres {
namespace {

using namespace streams::literals;

// The framework's types and the program's view types, as the program registers them.
void RegisterProgramViews(streams::TypeRegistry& registry) {
  // Each status is checked, so a refused registration is reported here and not later as an object
  // that fails to load.
  EXPECT_TRUE(streams::RegisterCollectionTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterCoreTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterControlTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterListTypes(registry).ok());
  EXPECT_TRUE(widgets::RegisterProgramMenuBar(registry).ok());
  EXPECT_TRUE(widgets::RegisterCardFieldsDialog(registry).ok());
  EXPECT_TRUE(widgets::RegisterNumberInputLine(registry).ok());
  EXPECT_TRUE(browse::RegisterCardListViewTypes(registry).ok());
  EXPECT_TRUE(widgets::RegisterSmallTypes(registry).ok());
  EXPECT_TRUE(browse::RegisterTopicOutlineTypes(registry).ok());
}

// Compiles the script anew for each test and keeps every object's stored bytes under its key; Load
// then reads one back through the program's registry. The base class needs its leading colons
// because plain "testing" inside this namespace means the helpers of these tests, not GoogleTest.
class ProgramTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramViews(registry_);
    CompiledScript compiled;
    const ScriptStatus status =
        CompileScript(testing::Fixture("program.vrs"), ScriptKinds::Default(), &compiled);
    // A fatal failure in SetUp keeps the test body from running, so no test works on missing
    // records.
    ASSERT_TRUE(status.ok()) << status.ToString("program.vrs");
    for (const CompiledObject& object : compiled.objects) {
      streams::MemoryStream out;
      out.WriteObject(object.object.get());
      records_[object.key] = out.TakeData();
    }
  }

  // Loads the record under `key` through the program's registry; checks that it stores back to
  // the same bytes.
  template <typename T>
  std::unique_ptr<T> Load(const std::string& key) {
    // An unknown key gives an empty string here, so it is reported as a failed load with the key's
    // name. The reference stays valid while the stream reads, as the map is not changed meanwhile.
    const std::string& bytes = records_[key];
    streams::MemoryStream in(streams::Borrowed{bytes});
    // The registry has to be set before the read, as the stored type id is looked up in it to find
    // the class to build.
    in.set_registry(registry_);
    std::unique_ptr<T> object = in.ReadObjectAs<T>();
    EXPECT_TRUE(in.ok()) << key << ": " << in.status().ToString();
    // A loader that stops early can still return an object that looks right; the position shows
    // the bytes it left unread.
    EXPECT_EQ(in.Position(), bytes.size()) << key;
    // The failed load is already reported by then, and the caller's own null check ends the test.
    if (object != nullptr) {
      streams::MemoryStream again;
      again.WriteObject(object.get());
      EXPECT_EQ(again.TakeData(), bytes) << key << " stores back otherwise";
    }
    return object;
  }

  streams::TypeRegistry registry_;
  std::map<std::string, std::string> records_;
};

TEST_F(ProgramTypes, TheCardListDialogFindsItsListsAndStoresBackTheSame) {
  std::unique_ptr<browse::CardListDialog> dialog = Load<browse::CardListDialog>("Di");
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->title_list(), nullptr);
  EXPECT_NE(dialog->first_marks(), nullptr);
  EXPECT_EQ(dialog->second_marks(), nullptr);  // "none" in the script
}

TEST_F(ProgramTypes, TheTopicPickDialogFindsItsOutlineAndInputLine) {
  std::unique_ptr<browse::TopicPickDialog> dialog = Load<browse::TopicPickDialog>("Pick");
  ASSERT_NE(dialog, nullptr);
  // The accessor may return a more general type, so the cast proves that the view was loaded as
  // the program's own outline class.
  EXPECT_NE(dynamic_cast<browse::TopicOutline*>(dialog->topic_view()), nullptr);
  EXPECT_NE(dialog->input_line(), nullptr);
}

TEST_F(ProgramTypes, TheCardFieldsDialogFindsItsThreeFields) {
  std::unique_ptr<widgets::CardFieldsDialog> dialog = Load<widgets::CardFieldsDialog>("Fields");
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->first(), nullptr);
  EXPECT_NE(dialog->second(), nullptr);
  EXPECT_NE(dialog->third(), nullptr);
  // Three non-null pointers could still lead to one view; this rules that out for the first two.
  EXPECT_NE(dialog->first(), dialog->second());
}

TEST_F(ProgramTypes, TheMenuBarLoadsAsTheProgramsMenuBar) {
  std::unique_ptr<ui::View> menu = Load<ui::View>("Menu");
  ASSERT_NE(menu, nullptr);
  // The object is loaded as a plain view, so the type id is what shows which class was really
  // built.
  EXPECT_EQ(menu->TypeId(), 741);
}

TEST(ProgramRecords, ASearchResultAsTheProgramStoresItDumpsReadably) {
  // "search.col" holds one card list; its cards are the program's 137-byte images.
  model::CardList list(1, 1);
  auto card = model::CardRecord::Create(3, 1205);
  card->SetTitle(std::string("Таблицы"_cp));
  card->SetInfo1("info");
  // The card is filled in before its ownership moves on, as `card` is empty from here.
  std::unique_ptr<model::CardRecord> taken = std::move(card);
  ASSERT_TRUE(list.Insert(taken).status.ok());
  // Position 0 exists only once the card has been inserted, so the mark has to come after it.
  list.SetMark(0, model::CardList::MarkColumn::kFirst, 'A');
  streams::MemoryStream out;
  out.WriteObject(list);
  const testing::DumpResult dump = testing::Dump(out.TakeData());
  ASSERT_TRUE(dump.status.ok()) << dump.status.ToString() << "\n" << dump.text;
  // Single lines are searched for, so the dump may hold further fields, but indentation and line
  // break must match. Topic 3 and article 1205 come from Create; date and attribute are not set
  // above and show the values a new card has. The title is stored in code page 866 and printed in
  // UTF-8.
  for (const char* line :
       {"file: card list (type 659)\n", "  marks: collection (type 50)\n", "  cards\n",
        "    [0]: card (type 12001)\n", "      topic: 3\n", "      title: \"Таблицы\"\n",
        "      article: 1205\n", "      info1: \"info\"\n", "      markfirst: \"A\"\n",
        "      date: 1/1/1990\n", "      attribute: 0\n"}) {
    EXPECT_NE(dump.text.find(line), std::string::npos) << line << "in\n" << dump.text;
  }
}

}  // namespace
}  // namespace vantres

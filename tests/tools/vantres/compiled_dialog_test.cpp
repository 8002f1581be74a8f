// A compiled dialog is a dialog: it loads through the framework's registry and runs headless with
// its controls where the script put them, focus in tab order, the default button on Enter.
#include <gtest/gtest.h>

#include <memory>

#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/cluster.h"
#include "platform/ui/commands.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_types.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/static_text.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {
namespace {

using namespace streams::literals;

constexpr std::string_view kScript = R"(
collection dialog {
  bounds 10 4 60 16
  title "Поиск карточки"
  label { bounds 2 2 12 3 text "~Н~азвание" link title }
  inputline { name title bounds 13 2 40 3 maxlen 30 }
  radiobuttons { name where bounds 13 4 40 6 items { "~В~ теме" "Во ~в~сех" } }
  inputline { name count bounds 13 7 20 8 maxlen 3 text "10" range 1 100 }
  button { bounds 5 9 17 11 title "~И~скать" command 10 default }
  button { bounds 20 9 32 11 title "Отмена" command 11 }
  scrollbar { name bar bounds 47 2 48 8 }
  listbox { bounds 41 2 47 8 vscrollbar bar items { "один" "два" } }
}
)";

std::unique_ptr<ui::Dialog> CompileAndLoad(std::string_view script) {
  CompiledScript compiled;
  const ScriptStatus status = CompileScript(script, ScriptKinds::Default(), &compiled);
  EXPECT_TRUE(status.ok()) << status.ToString("script");
  if (!status.ok()) return nullptr;
  streams::MemoryStream out;
  out.WriteObject(compiled.objects.at(0).object.get());
  streams::TypeRegistry registry;
  EXPECT_TRUE(streams::RegisterCollectionTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterCoreTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterControlTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterListTypes(registry).ok());
  streams::MemoryStream in(out.TakeData());
  in.set_registry(registry);
  std::unique_ptr<ui::Dialog> dialog = in.ReadObjectAs<ui::Dialog>();
  EXPECT_TRUE(in.ok()) << in.status().ToString();
  return dialog;
}

// The controls in tab order (the dialog's subviews back to front, the frame first).
std::vector<ui::View*> TabOrder(ui::Dialog& dialog) {
  std::vector<ui::View*> views;
  dialog.ForEach([&views](ui::View& v) { views.push_back(&v); });
  return views;
}

TEST(CompiledDialog, LoadsWithItsControlsAtTheirBoundsInTabOrder) {
  std::unique_ptr<ui::Dialog> dialog = CompileAndLoad(kScript);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetBounds(), ui::Rect(10, 4, 60, 16));
  EXPECT_EQ(dialog->title(), std::string("Поиск карточки"_cp));
  const std::vector<ui::View*> views = TabOrder(*dialog);
  ASSERT_EQ(views.size(), 9u);  // the frame and eight controls
  EXPECT_EQ(views[0], dialog->frame());
  const ui::Rect bounds[] = {{2, 2, 12, 3},  {13, 2, 40, 3}, {13, 4, 40, 6},
                             {13, 7, 20, 8}, {5, 9, 17, 11}, {20, 9, 32, 11}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(views[i + 1]->GetBounds(), bounds[i]) << i;
  // The list box has its list and its scroll bar.
  auto* list = dynamic_cast<ui::ListBox*>(views[8]);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->range(), 2);
  EXPECT_EQ(list->v_scroll_bar(), views[7]);
  // The label found its link, and the first control has the focus.
  EXPECT_EQ(dynamic_cast<ui::Label*>(views[1])->link(), views[2]);
  EXPECT_EQ(dialog->current(), views[2]);
}

TEST(CompiledDialog, RunsHeadlessLikeADialogBuiltInCode) {
  std::unique_ptr<ui::Dialog> dialog = CompileAndLoad(kScript);
  ASSERT_NE(dialog, nullptr);
  const std::vector<ui::View*> views = TabOrder(*dialog);
  auto* title = static_cast<ui::InputLine*>(views[2]);
  auto* where = static_cast<ui::RadioButtons*>(views[3]);
  auto* count = static_cast<ui::InputLine*>(views[4]);

  ui::TestScreen screen(80, 25);
  ui::testing::ScriptedProgram program(screen);
  program.Then([&] {
    // The dialog's controls are on screen where the script put them (dialog at 10, 4).
    EXPECT_NE(screen.Text(4 + 2).find("Название"), std::string::npos) << screen.Text(6);
    // A label draws its text from its second column.
    EXPECT_EQ(screen.TextCp866(4 + 2).find(std::string("Название"_cp)), std::size_t{10 + 2 + 1});
    EXPECT_NE(screen.Text(4 + 4).find("В теме"), std::string::npos) << screen.Text(8);
    EXPECT_NE(screen.Text(4 + 7).find("10"), std::string::npos) << screen.Text(11);
    EXPECT_NE(screen.Text(4 + 9).find("Искать"), std::string::npos) << screen.Text(13);
    EXPECT_EQ(screen.TextCp866(4 + 2).find(std::string("один"_cp)), std::size_t{10 + 41 + 1});
    EXPECT_NE(screen.Text(4 + 3).find("два"), std::string::npos) << screen.Text(7);
    screen.PushText("Карта");
    screen.PushKey(ui::kKeyTab);
    screen.PushKey(ui::kKeyDown);  // the second radio button
    screen.PushKey(ui::kKeyTab);
    screen.PushKey(ui::kKeyCtrlY);
    screen.PushText("500");  // outside the range: OK is refused with the range's error box
    screen.PushKey(ui::kKeyEnter);
  });
  program.Then([&] {
    EXPECT_EQ(count->text(), "500");
    screen.PushKey(ui::kKeyEnter);  // closes the error box
  });
  program.Then([&] {
    screen.PushKey(ui::kKeyCtrlY);
    screen.PushText("50");
    screen.PushKey(ui::kKeyEnter);
  });
  EXPECT_EQ(program.ExecuteDialog(dialog.get()), ui::kCmOK);
  EXPECT_EQ(title->text(), std::string("Карта"_cp));
  EXPECT_EQ(where->value(), 1u);
  EXPECT_EQ(count->text(), "50");
}

}  // namespace
}  // namespace vantres

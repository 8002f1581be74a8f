/*
 * Registers the stored control, menu and validator types with a stream type registry.
 * RegisterControlTypes walks a fixed table whose entries pair an instance of the Add template with
 * a readable name, and Add takes the numeric id from the type itself.
 */
#include "platform/ui/control_types.h"

#include "platform/ui/button.h"
#include "platform/ui/cluster.h"
#include "platform/ui/history.h"
#include "platform/ui/input_line.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroller.h"
#include "platform/ui/static_text.h"
#include "platform/ui/status_line.h"
#include "platform/ui/validator.h"

namespace ui {

namespace {

// T must supply a static kTypeId. Each instance has the same signature, which lets unrelated types
// share one table of plain function pointers.
template <typename T>
streams::Status Add(streams::TypeRegistry& registry, std::string_view name) {
  return registry.Register<T>(T::kTypeId, name);
}

}  // namespace

streams::Status RegisterControlTypes(streams::TypeRegistry& registry) {
  using Adder = streams::Status (*)(streams::TypeRegistry&, std::string_view);
  struct Entry {
    Adder add;
    std::string_view name;
  };
  static constexpr Entry kEntries[] = {
      {&Add<ScrollBar>, "scroll bar"},
      {&Add<Scroller>, "scroller"},
      {&Add<InputLine>, "input line"},
      {&Add<Button>, "button"},
      {&Add<Cluster>, "cluster"},
      {&Add<RadioButtons>, "radio buttons"},
      {&Add<CheckBoxes>, "check boxes"},
      {&Add<StaticText>, "static text"},
      {&Add<Label>, "label"},
      {&Add<History>, "history"},
      {&Add<ParamText>, "param text"},
      {&Add<MultiCheckBoxes>, "multi-state check boxes"},
      {&Add<MenuBar>, "menu bar"},
      {&Add<MenuBox>, "menu box"},
      {&Add<StatusLine>, "status line"},
      {&Add<MenuPopup>, "pop-up menu"},
      {&Add<PictureValidator>, "picture validator"},
      {&Add<FilterValidator>, "filter validator"},
      {&Add<RangeValidator>, "range validator"},
      {&Add<StringLookupValidator>, "string lookup validator"},
  };
  for (const Entry& e : kEntries) {
    // The first failure ends the walk and is returned; types registered before it are not taken
    // back here.
    streams::Status s = e.add(registry, e.name);
    if (!s.ok()) return s;
  }
  return streams::Status::Ok();
}

}  // namespace ui

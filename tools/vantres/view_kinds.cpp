/*
 * Compiles script blocks that describe windows, dialogs and single controls into view objects. It
 * works in two steps: a parser reads a block into a SubviewSpec whose closures keep the values,
 * and Subviews later runs these closures to make the views. The delay lets a view refer to one
 * written further down, which is then built first. CompileWindow moves the finished views into
 * their window and then sets focus, window fields and extra references, in that order;
 * CompileLoneView handles a control by itself. Errors return as a ScriptStatus with a script line,
 * and the first one ends the compilation.
 */
#include "tools/vantres/view_kinds.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/streams/char_set.h"
#include "platform/ui/button.h"
#include "platform/ui/cluster.h"
#include "platform/ui/dialog.h"
#include "platform/ui/history.h"
#include "platform/ui/input_line.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_viewer.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/menu_box.h"
#include "platform/ui/outline.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/scroller.h"
#include "platform/ui/static_text.h"
#include "platform/ui/status_line.h"
#include "platform/ui/validator.h"
#include "platform/ui/window.h"
#include "tools/vantres/menu_kinds.h"
#include "tools/vantres/program_types.h"
#include "tools/vantres/script_fields.h"
#include "tools/vantres/stored_views.h"

namespace vantres {

namespace {

// --- Subviews -----------------------------------------------------------------------------------

class Subviews;

// One subview as the script describes it; `build` makes the object once the views it refers to
// at construction exist, `link` sets the references that may point anywhere (a label's link).
struct SubviewSpec {
  // The word of the kind the view is stored as, even when the script gave a program's own type id.
  // Parsers that serve several kinds choose the class by it.
  std::string kind;
  std::string name;  // empty when it has none
  int line = 0;
  // Fields common to the views. They are applied after the object is built, except for the bounds,
  // which its constructor needs.
  ViewFields fields;
  // Runs at most once with success: some closures move lists or trees out of their shared data, so
  // a second run would find them gone.
  std::function<ScriptStatus(Subviews&, std::unique_ptr<ui::View>*)> build;
  // Left empty by the kinds that need no second pass; of the parsers here, only a label's sets it.
  std::function<ScriptStatus(Subviews&, ui::View&)> link;
};

// The subviews of one group, built on demand so that a reference may point forwards: a history
// may come before its input line, a list before its scroll bar.
class Subviews {
 public:
  // The specs are held by reference, so the vector must outlive this object and keep its size, as
  // the two vectors sized here run parallel to it.
  explicit Subviews(std::vector<SubviewSpec>& specs) : specs_(specs) {
    // Sized before the first build: Build passes out the address of a slot and may call itself
    // through Find meanwhile, so the vector must not grow.
    views_.resize(specs_.size());
    progress_.resize(specs_.size(), Progress::kNone);
  }

  // Builds every subview, then sets their links; views() holds them in script order.
  ScriptStatus BuildAll() {
    for (std::size_t i = 0; i < specs_.size(); ++i) {
      // May find the view already built, when an earlier one referred to it; Build then returns at
      // once.
      ScriptStatus status = Build(i);
      if (!status.ok()) return status;
    }
    // A second pass, because links may form circles that no building order could satisfy. By now
    // every view exists, so looking one up builds nothing more.
    for (std::size_t i = 0; i < specs_.size(); ++i) {
      if (!specs_[i].link) continue;
      ScriptStatus status = specs_[i].link(*this, *views_[i]);
      if (!status.ok()) return status;
    }
    return ScriptStatus::Ok();
  }

  // Hands out the owning slots so that callers can move the views away. After that Find has
  // nothing to return for them, and references must be looked up elsewhere.
  std::vector<std::unique_ptr<ui::View>>& views() { return views_; }

  // The subview `reference` names (built now if it is not yet), or null for none. T is the class
  // the reference needs; `what` names that class in messages.
  template <typename T>
  ScriptStatus Find(const std::optional<Reference>& reference, std::string_view what, T** out) {
    *out = nullptr;
    // A reference left out and one written as none both end here as null without an error. It also
    // keeps an empty name from matching the first unnamed subview.
    if (!reference || reference->name.empty()) return ScriptStatus::Ok();
    std::size_t index = 0;
    for (; index < specs_.size(); ++index) {
      // The first match wins; CompileWindow refuses a name given twice, so there is no second one
      // to miss.
      if (specs_[index].name == reference->name) break;
    }
    if (index == specs_.size()) {
      return ScriptStatus::Error(reference->line,
                                 "no subview here is named \"" + reference->name + "\"");
    }
    // Builds ahead of turn when needed: if the scroller at index 0 names the bar at index 3, the
    // bar is made now and BuildAll passes over it later.
    ScriptStatus status = Build(index);
    if (!status.ok()) return status;
    *out = dynamic_cast<T*>(views_[index].get());
    // The class can be judged only from the finished object. The cast also accepts classes derived
    // from T, so a program's own type passes where its base is wanted.
    if (*out == nullptr) {
      return ScriptStatus::Error(
          reference->line,
          "\"" + reference->name + "\" is a " + specs_[index].kind + ", not " + std::string(what));
    }
    return ScriptStatus::Ok();
  }

 private:
  // kBuilding marks the views on the present chain of calls; coming back to one of them means that
  // it depends on itself.
  enum class Progress : std::uint8_t { kNone, kBuilding, kBuilt };

  ScriptStatus Build(std::size_t index) {
    if (progress_[index] == Progress::kBuilt) return ScriptStatus::Ok();
    const SubviewSpec& plan = specs_[index];
    // A history whose link names the history itself ends here: its build asks Find for the view,
    // and Find calls Build again for the same index. Without this state the two would call each
    // other without end.
    if (progress_[index] == Progress::kBuilding) {
      return ScriptStatus::Error(plan.line, "the " + plan.kind + " \"" + plan.name +
                                                "\" needs itself to be built (references in a "
                                                "circle)");
    }
    progress_[index] = Progress::kBuilding;
    // May come back into Build for other indexes through Find, so the state has to be set before
    // this call.
    ScriptStatus status = plan.build(*this, &views_[index]);
    if (!status.ok()) return status;
    ui::View& view = *views_[index];
    if (const ProgramViewType* type = FindProgramViewType(view.TypeId())) {
      // The program type's extra events are added to those the constructor set, and before the
      // script's fields are applied, so that the script has the last word.
      view.SetEventMask(view.event_mask() | type->event_mask_added);
    }
    // The state flags are left out here: the callers apply them with ApplyState, in a window's
    // case after the views have been inserted.
    plan.fields.Apply(view);
    progress_[index] = Progress::kBuilt;
    return ScriptStatus::Ok();
  }

  std::vector<SubviewSpec>& specs_;
  std::vector<std::unique_ptr<ui::View>> views_;
  std::vector<Progress> progress_;
};

// A subview kind: reads the kind's own fields into `reader` (which holds the common ones
// already), reads the block and sets plan->build (and plan->link).
using SubviewParser = ScriptStatus (*)(FieldReader& reader, ValueCursor& block,
                                       std::uint16_t type_id, SubviewSpec* plan);

// Builds the view a parser described, under plan->line for errors.
template <typename Make>
void SetBuild(SubviewSpec* plan, Make make) {
  // Copies, not references into the plan: CompileWindow moves the plan into its vector before the
  // closure runs, so a captured pointer would dangle. It also means that SetBuild must be called
  // after reader.Read, because the bounds are still empty before it.
  const int line = plan->line;
  const std::optional<ui::Rect> bounds = plan->fields.bounds;
  const std::string kind = plan->kind;
  plan->build = [make, line, bounds, kind](Subviews& subviews, std::unique_ptr<ui::View>* out) {
    // Tested here for all kinds at once, so a parser's own closure can count on having bounds.
    if (!bounds) {
      return ScriptStatus::Error(line, "the " + kind + " needs its bounds (bounds L T R B)");
    }
    return make(subviews, *bounds, out);
  };
}

ScriptStatus ParsePlainView(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                            SubviewSpec* plan) {
  ScriptStatus status = reader.Read(block, "a field of a view");
  if (!status.ok()) return status;
  // type_id is the number the object is stored under, which may be a program's own; the class made
  // is still the plain view.
  SetBuild(plan, [type_id](Subviews&, const ui::Rect& bounds, std::unique_ptr<ui::View>* out) {
    *out = MakeBuilt<ui::View>(type_id, bounds);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

ScriptStatus ParseButton(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                         SubviewSpec* plan) {
  // On the heap and shared because two parties use it at different times: the reader writes
  // through the raw pointer during Read, and the build closure reads it after this function has
  // returned. A std::function must also be copyable, which a shared pointer allows.
  auto title = std::make_shared<std::optional<std::string>>();
  auto command = std::make_shared<std::optional<std::int64_t>>();
  auto flags = std::make_shared<std::optional<std::int64_t>>();
  auto words = std::make_shared<std::array<bool, 4>>();
  reader.Add("title", TextField("the title", title.get()));
  reader.Add("command", NumberField("command", 0, kMaxWord, command.get()));
  reader.Add("flags", NumberField("flags", 0, 0xFF, flags.get()));
  reader.Add("default", FlagField(&(*words)[0]));
  reader.Add("leftjust", FlagField(&(*words)[1]));
  reader.Add("broadcast", FlagField(&(*words)[2]));
  reader.Add("grabfocus", FlagField(&(*words)[3]));
  ScriptStatus status = reader.Read(block, "a field of a button");
  if (!status.ok()) return status;
  // `flags` gives the starting byte, or kBfNormal when it is absent, and the words add bits to it.
  // So flags 0 together with the word default gives just kBfDefault.
  std::uint8_t bits = flags->has_value() ? static_cast<std::uint8_t>(**flags) : ui::kBfNormal;
  // In the same order as the indexes given to the four flag fields above; the loop pairs them by
  // position.
  const std::uint8_t word_bits[4] = {ui::kBfDefault, ui::kBfLeftJust, ui::kBfBroadcast,
                                     ui::kBfGrabFocus};
  for (int i = 0; i < 4; ++i) {
    if ((*words)[i]) bits = static_cast<std::uint8_t>(bits | word_bits[i]);
  }
  SetBuild(plan, [=](Subviews&, const ui::Rect& bounds, std::unique_ptr<ui::View>* out) {
    *out = MakeBuilt<ui::Button>(type_id, bounds, title->value_or(std::string()),
                                 static_cast<std::uint16_t>(command->value_or(0)), bits);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

// Static text, param text and label share the text.
ScriptStatus ParseText(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                       SubviewSpec* plan) {
  auto text = std::make_shared<std::optional<std::string>>();
  auto params = std::make_shared<std::optional<std::int64_t>>();
  auto link = std::make_shared<std::optional<Reference>>();
  reader.Add("text", TextField("the text", text.get()));
  const std::string kind = plan->kind;
  // Fields of one kind are registered for that kind alone, though the parser serves three.
  if (kind == "paramtext") reader.Add("params", NumberField("params", 0, 0x7FFF, params.get()));
  if (kind == "label") reader.Add("link", ReferenceField("link", link.get()));
  ScriptStatus status = reader.Read(block, "a field of a " + kind);
  if (!status.ok()) return status;
  // The class follows the kind's word, while type_id only sets the number it is stored under. A
  // label starts with a null link here, since its target may not exist yet.
  SetBuild(plan, [=](Subviews&, const ui::Rect& bounds, std::unique_ptr<ui::View>* out) {
    std::string value = text->value_or(std::string());
    if (kind == "paramtext") {
      *out = MakeBuilt<ui::ParamText>(type_id, bounds, std::move(value),
                                      static_cast<int>(params->value_or(0)));
    } else if (kind == "label") {
      *out = MakeBuilt<ui::Label>(type_id, bounds, std::move(value), nullptr);
    } else {
      *out = MakeBuilt<ui::StaticText>(type_id, bounds, std::move(value));
    }
    return ScriptStatus::Ok();
  });
  if (kind == "label") {
    // Runs in the second pass of BuildAll, so a label may stand before or after its control.
    plan->link = [link](Subviews& subviews, ui::View& view) {
      ui::View* target = nullptr;
      ScriptStatus status = subviews.Find(*link, "a view", &target);
      // The cast holds because the same test on `kind` chose the build closure that made a Label.
      if (status.ok()) static_cast<ui::Label&>(view).SetLink(target);
      return status;
    };
  }
  return ScriptStatus::Ok();
}

struct InputLineSpec {
  std::optional<std::int64_t> max_length, cur_pos, first_pos, sel_start, sel_end;
  std::optional<std::string> text;
  // The validator: at most one of these.
  std::optional<std::int64_t> range_min, range_max;
  std::optional<std::string> filter, picture;
  // Owned here until the build closure moves it into the validator. It also makes the struct
  // impossible to copy, so the field readers and the closure share one instance.
  std::unique_ptr<streams::StringCollection> lookup;
  bool auto_fill = false;
  std::optional<std::int64_t> validator_options;
  // Counts the validator fields met in the block, so that two different ones are noticed after
  // reading.
  int validators = 0;
  // The line of the latest validator field, so a complaint about a second validator points at that
  // one.
  int validator_line = 0;
};

ScriptStatus ParseInputLine(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                            SubviewSpec* plan) {
  auto s = std::make_shared<InputLineSpec>();
  reader.Add("maxlen", NumberField("maxlen", 0, 255, &s->max_length));
  reader.Add("text", TextField("the text", &s->text));
  reader.Add("curpos", NumberField("curpos", 0, 255, &s->cur_pos));
  reader.Add("firstpos", NumberField("firstpos", 0, 255, &s->first_pos));
  reader.Add("selstart", NumberField("selstart", 0, 255, &s->sel_start));
  reader.Add("selend", NumberField("selend", 0, 255, &s->sel_end));
  // Shared by the four validator fields, each of which calls it before reading its value, while
  // the cursor's line is still that of the field.
  auto count = [s](ValueCursor& cursor) {
    ++s->validators;
    s->validator_line = cursor.line();
  };
  reader.Add("range", [s, count](ValueCursor& cursor) {
    count(cursor);
    std::int64_t min = 0, max = 0;
    ScriptStatus status = cursor.TakeNumber(INT32_MIN, INT32_MAX, &min, "the range's minimum");
    if (status.ok()) status = cursor.TakeNumber(INT32_MIN, INT32_MAX, &max, "the range's maximum");
    // Equal ends pass, so range 5 5 allows a single number; range 9 1 is refused here.
    if (status.ok() && min > max) {
      status = ScriptStatus::Error(s->validator_line, "the range's minimum is above its maximum");
    }
    s->range_min = min;
    s->range_max = max;
    return status;
  });
  reader.Add("filter", [s, count](ValueCursor& cursor) {
    count(cursor);
    return TextField("the filter's characters", &s->filter)(cursor);
  });
  reader.Add("picture", [s, count](ValueCursor& cursor) {
    count(cursor);
    return TextField("the picture", &s->picture)(cursor);
  });
  reader.Add("lookup", [s, count](ValueCursor& cursor) {
    count(cursor);
    return ReadStringCollection(cursor, 8, &s->lookup);
  });
  reader.Add("autofill", FlagField(&s->auto_fill));
  reader.Add("voptions", NumberField("voptions", 0, kMaxWord, &s->validator_options));
  ScriptStatus status = reader.Read(block, "a field of an input line");
  if (!status.ok()) return status;
  // Tested first, as the closure below picks a single validator and would silently drop a second.
  if (s->validators > 1) {
    return ScriptStatus::Error(s->validator_line, "an input line has one validator at most");
  }
  // Required because no default is assumed, and the length test that follows reads it.
  if (!s->max_length) return ScriptStatus::Error(plan->line, "the input line needs maxlen");
  // A missing text counts as empty, so in that case positions above 0 are refused below.
  const int length = s->text ? static_cast<int>(s->text->size()) : 0;
  if (length > *s->max_length) {
    return ScriptStatus::Error(plan->line,
                               "the text is longer than maxlen " + std::to_string(*s->max_length));
  }
  // For this test a missing selend takes the value of selstart. With the text "abcd", selstart 2
  // alone is tested as 2 to 2 and passes, while selstart 5 fails because it is beyond length 4.
  const std::int64_t sel_start = s->sel_start.value_or(0);
  if (s->cur_pos.value_or(0) > length || s->first_pos.value_or(0) > length ||
      s->sel_end.value_or(sel_start) > length || sel_start > s->sel_end.value_or(sel_start)) {
    return ScriptStatus::Error(plan->line,
                               "curpos, firstpos, selstart and selend must lie within the text, "
                               "with selstart not after selend");
  }
  if (s->validators == 0 && (s->auto_fill || s->validator_options)) {
    return ScriptStatus::Error(plan->line, "autofill and voptions need a validator");
  }
  // By now there is one validator if autofill was given, so this refuses the other three kinds:
  // only the picture validator's constructor takes the flag.
  if (s->auto_fill && !s->picture) {
    return ScriptStatus::Error(plan->line, "autofill belongs to a picture validator");
  }
  // The classic layout stores the validator only with the "version 2" option; a script that
  // clears it would lose the validator without a word.
  if (s->validators == 1 && plan->fields.options &&
      (*plan->fields.options & ui::kOfVersion20) == 0) {
    return ScriptStatus::Error(s->validator_line,
                               "a validator is stored only with option 0x1000 set");
  }
  SetBuild(plan, [s, type_id](Subviews&, const ui::Rect& bounds, std::unique_ptr<ui::View>* out) {
    std::unique_ptr<ui::Validator> validator;
    // At most one of these is set, because a second validator was refused after reading, so the
    // order of the tests does not matter. range_max needs no test: the range field sets both ends
    // together.
    if (s->range_min) {
      validator = std::make_unique<ui::RangeValidator>(static_cast<std::int32_t>(*s->range_min),
                                                       static_cast<std::int32_t>(*s->range_max));
    } else if (s->filter) {
      validator = std::make_unique<ui::FilterValidator>(streams::CharSet::Of(*s->filter));
    } else if (s->picture) {
      validator = std::make_unique<ui::PictureValidator>(*s->picture, s->auto_fill);
    } else if (s->lookup) {
      // Moves the list out of the shared data, which is one reason why a build closure must not
      // run twice.
      validator = std::make_unique<ui::StringLookupValidator>(std::move(s->lookup));
    }
    // The constructor's own options stay unless the script gives voptions, which then replaces
    // them.
    if (validator && s->validator_options) {
      validator->SetOptions(static_cast<std::uint16_t>(*s->validator_options));
    }
    auto line = MakeBuilt<ui::InputLine>(type_id, bounds, static_cast<int>(*s->max_length),
                                         std::move(validator));
    // The text comes before the positions, which are places within it and take their defaults from
    // the line as SetText leaves it.
    if (s->text) line->SetText(*s->text);
    // Setting one position means passing all four, so those the script leaves out are read back
    // from the line and handed in unchanged.
    if (s->cur_pos || s->first_pos || s->sel_start || s->sel_end) {
      line->SetInputFields(static_cast<int>(s->cur_pos.value_or(line->cur_pos())),
                           static_cast<int>(s->first_pos.value_or(line->first_pos())),
                           static_cast<int>(s->sel_start.value_or(line->sel_start())),
                           static_cast<int>(s->sel_end.value_or(line->sel_end())), line->text());
    }
    *out = std::move(line);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

struct ClusterSpec {
  // Null when the script gives no items; MakeCluster then builds with an empty list and a default
  // capacity.
  std::unique_ptr<streams::StringCollection> items;
  std::optional<std::int64_t> value, sel, enable, sel_range, flags;
  std::optional<std::string> states;
};

template <typename T, typename... Extra>
std::unique_ptr<ui::View> MakeCluster(std::uint16_t type_id, const ui::Rect& bounds,
                                      const ClusterSpec& s, Extra&&... extra) {
  std::vector<std::string> items;
  streams::CollectionCapacity capacity;
  if (s.items) {
    items = s.items->items();
    // Kept apart from the strings because the constructor takes only those; the capacity is handed
    // over afterwards with the other stored fields.
    capacity = s.items->capacity();
  }
  auto cluster = MakeBuilt<T>(type_id, bounds, items, std::forward<Extra>(extra)...);
  // What the script leaves out is read back from the new object, so the constructor's defaults
  // stand. It has to follow the construction for that reason.
  cluster->SetClusterFields(static_cast<std::uint32_t>(s.value.value_or(cluster->value())),
                            static_cast<int>(s.sel.value_or(cluster->sel())),
                            static_cast<std::uint32_t>(s.enable.value_or(cluster->enable_mask())),
                            capacity);
  return cluster;
}

ScriptStatus ParseCluster(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                          SubviewSpec* plan) {
  auto s = std::make_shared<ClusterSpec>();
  reader.Add("items", [s](ValueCursor& cursor) {
    // Items are read by position and the builder in code keeps no growth step.
    return ReadStringCollection(cursor, 0, &s->items);
  });
  // The upper limit uses all 32 bits. The number is held in 64 bits until the build, so 0xFFFFFFFF
  // stays positive and does not turn into -1.
  reader.Add("value", NumberField("value", 0, 0xFFFFFFFF, &s->value));
  reader.Add("sel", NumberField("sel", -32768, 32767, &s->sel));
  reader.Add("enable", NumberField("enable", 0, 0xFFFFFFFF, &s->enable));
  const std::string kind = plan->kind;
  const bool multi = kind == "multicheckboxes";
  if (multi) {
    reader.Add("states", TextField("the states", &s->states));
    reader.Add("selrange", NumberField("selrange", 1, 0xFF, &s->sel_range));
    reader.Add("flags", NumberField("flags", 0, kMaxWord, &s->flags));
  }
  ScriptStatus status = reader.Read(block, "a field of " + kind);
  if (!status.ok()) return status;
  // Only the multi-state kind needs this field: its build closure reads the states without another
  // test.
  if (multi && !s->states) {
    return ScriptStatus::Error(plan->line,
                               "multi-state check boxes need their states "
                               "(one character per state)");
  }
  SetBuild(
      plan, [s, kind, type_id](Subviews&, const ui::Rect& bounds, std::unique_ptr<ui::View>* out) {
        if (kind == "radiobuttons") {
          *out = MakeCluster<ui::RadioButtons>(type_id, bounds, *s);
        } else if (kind == "checkboxes") {
          *out = MakeCluster<ui::CheckBoxes>(type_id, bounds, *s);
        } else if (kind == "multicheckboxes") {
          // The range defaults to the number of states, but at least 1, so an empty text does not
          // give 0. States of three characters give range 3, which the choice below turns into two
          // bits per item.
          const auto range = static_cast<std::uint8_t>(
              s->sel_range.value_or(std::max<std::size_t>(1, s->states->size())));
          // Enough bits per item for every state unless the script says otherwise.
          std::uint16_t flags = range <= 2    ? ui::kCfOneBit
                                : range <= 4  ? ui::kCfTwoBits
                                : range <= 16 ? ui::kCfFourBits
                                              : ui::kCfEightBits;
          // The script's flags replace the computed ones entirely and are not compared with the
          // range.
          if (s->flags) flags = static_cast<std::uint16_t>(*s->flags);
          *out = MakeCluster<ui::MultiCheckBoxes>(type_id, bounds, *s, range, flags, *s->states);
        } else {
          *out = MakeCluster<ui::Cluster>(type_id, bounds, *s);
        }
        return ScriptStatus::Ok();
      });
  return ScriptStatus::Ok();
}

ScriptStatus ParseScrollBar(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                            SubviewSpec* plan) {
  struct Params {
    std::optional<std::int64_t> value, min, max, page, arrow;
  };
  auto p = std::make_shared<Params>();
  reader.Add("value", NumberField("value", kMinCoordinate, kMaxCoordinate, &p->value));
  reader.Add("min", NumberField("min", kMinCoordinate, kMaxCoordinate, &p->min));
  reader.Add("max", NumberField("max", kMinCoordinate, kMaxCoordinate, &p->max));
  reader.Add("pgstep", NumberField("pgstep", kMinCoordinate, kMaxCoordinate, &p->page));
  reader.Add("arstep", NumberField("arstep", kMinCoordinate, kMaxCoordinate, &p->arrow));
  ScriptStatus status = reader.Read(block, "a field of a scroll bar");
  if (!status.ok()) return status;
  const int line = plan->line;
  SetBuild(plan, [p, type_id, line](Subviews&, const ui::Rect& bounds,
                                    std::unique_ptr<ui::View>* out) {
    // Made first because the missing parameters are taken from the bar's own defaults.
    auto bar = MakeBuilt<ui::ScrollBar>(type_id, bounds);
    const int min = static_cast<int>(p->min.value_or(bar->min()));
    // With min given and max left out, the bar's own max may lie below the new min. Taking the
    // larger of the two means that min 10 alone gives a max of at least 10.
    const int max = static_cast<int>(p->max.value_or(std::max<int>(bar->max(), min)));
    const int value = static_cast<int>(p->value.value_or(std::clamp<int>(bar->value(), min, max)));
    // The bar would move these into order itself, storing other numbers than the script's.
    if (max < min || value < min || value > max) {
      return ScriptStatus::Error(line, "the scroll bar needs min <= value <= max");
    }
    // The steps are not part of the order test; left out, they keep the bar's own values.
    bar->SetParams(value, min, max, static_cast<int>(p->page.value_or(bar->page_step())),
                   static_cast<int>(p->arrow.value_or(bar->arrow_step())));
    *out = std::move(bar);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

// The scroll bar references of scrollers, list viewers, list boxes and outlines.
struct BarRefs {
  // The reader gets the addresses of these two, so the object must stay where it is until reading
  // is done. Its users keep it inside their shared parameters.
  std::optional<Reference> h, v;
  void AddTo(FieldReader& reader) {
    reader.Add("hscrollbar", ReferenceField("hscrollbar", &h));
    reader.Add("vscrollbar", ReferenceField("vscrollbar", &v));
  }
  // Stops at the first reference that fails. One left out gives a null pointer, which the
  // constructors receive as no bar.
  ScriptStatus Find(Subviews& subviews, ui::ScrollBar** h_bar, ui::ScrollBar** v_bar) const {
    ScriptStatus status = subviews.Find(h, "a scroll bar", h_bar);
    if (status.ok()) status = subviews.Find(v, "a scroll bar", v_bar);
    return status;
  }
};

ScriptStatus ParseScroller(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                           SubviewSpec* plan) {
  struct Params {
    BarRefs bars;
    std::optional<ui::Point> delta, limit;
  };
  auto p = std::make_shared<Params>();
  p->bars.AddTo(reader);
  reader.Add("delta", PointField("delta", &p->delta));
  reader.Add("limit", PointField("limit", &p->limit));
  ScriptStatus status = reader.Read(block, "a field of a scroller");
  if (!status.ok()) return status;
  SetBuild(plan, [p, type_id](Subviews& subviews, const ui::Rect& bounds,
                              std::unique_ptr<ui::View>* out) {
    ui::ScrollBar *h = nullptr, *v = nullptr;
    // The constructor takes the bars, so they are looked up now and built if the script lists them
    // further down; a label's link can wait for the second pass, these cannot.
    ScriptStatus found = p->bars.Find(subviews, &h, &v);
    if (!found.ok()) return found;
    auto scroller = MakeBuilt<ui::Scroller>(type_id, bounds, h, v);
    // As in code: the limit sets the bars' ranges, the delta their values.
    if (p->limit) scroller->SetLimit(p->limit->x, p->limit->y);
    if (p->delta) scroller->ScrollTo(p->delta->x, p->delta->y);
    *out = std::move(scroller);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

ScriptStatus ParseHistory(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                          SubviewSpec* plan) {
  auto link = std::make_shared<std::optional<Reference>>();
  auto id = std::make_shared<std::optional<std::int64_t>>();
  reader.Add("link", ReferenceField("link", link.get()));
  reader.Add("id", NumberField("the history id", 0, kMaxWord, id.get()));
  ScriptStatus status = reader.Read(block, "a field of a history");
  if (!status.ok()) return status;
  SetBuild(plan, [=](Subviews& subviews, const ui::Rect& bounds, std::unique_ptr<ui::View>* out) {
    ui::InputLine* line = nullptr;
    // Asked for as an input line, so a link to a button is refused with a message that names both.
    // Without a link the pointer stays null.
    ScriptStatus found = subviews.Find(*link, "an input line", &line);
    if (!found.ok()) return found;
    *out =
        MakeBuilt<ui::History>(type_id, bounds, line, static_cast<std::uint16_t>(id->value_or(0)));
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

ScriptStatus ParseList(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                       SubviewSpec* plan) {
  struct Params {
    BarRefs bars;
    std::optional<std::int64_t> columns, top, focused, range;
    std::unique_ptr<streams::StringCollection> items;
  };
  auto p = std::make_shared<Params>();
  // The two kinds differ in their constructors and in the items, which only a list box holds; the
  // number fields and the bar references are the same.
  const bool box = plan->kind == "listbox";
  p->bars.AddTo(reader);
  reader.Add("columns", NumberField("columns", 1, kMaxCoordinate, &p->columns));
  reader.Add("top", NumberField("top", 0, kMaxCoordinate, &p->top));
  reader.Add("focused", NumberField("focused", 0, kMaxCoordinate, &p->focused));
  reader.Add("range", NumberField("range", 0, kMaxCoordinate, &p->range));
  if (box) {
    reader.Add("items",
               [p](ValueCursor& cursor) { return ReadStringCollection(cursor, 8, &p->items); });
  }
  ScriptStatus status = reader.Read(block, "a field of a " + plan->kind);
  if (!status.ok()) return status;
  const int line = plan->line;
  // A range beyond the list would let the box read items that do not exist.
  if (box && p->range && *p->range > (p->items ? static_cast<std::int64_t>(p->items->size()) : 0)) {
    // A box without items counts as having 0, so a range of 1 is already refused then. With 5
    // items, range 5 passes and 6 does not.
    return ScriptStatus::Error(line, "the range is larger than the list");
  }
  // Writing hscrollbar none is still accepted, because such a reference has an empty name. The
  // box's constructor takes a single bar, so a named one would be lost.
  if (box && p->bars.h && !p->bars.h->name.empty()) {
    return ScriptStatus::Error(p->bars.h->line,
                               "a list box is built with a vertical scroll bar only");
  }
  SetBuild(plan, [p, type_id, box, line](Subviews& subviews, const ui::Rect& bounds,
                                         std::unique_ptr<ui::View>* out) {
    ui::ScrollBar *h = nullptr, *v = nullptr;
    ScriptStatus found = p->bars.Find(subviews, &h, &v);
    if (!found.ok()) return found;
    const int columns = static_cast<int>(p->columns.value_or(1));
    std::unique_ptr<ui::ListViewer> list;
    if (box) {
      auto list_box = MakeBuilt<ui::ListBox>(type_id, bounds, columns, v);
      // Given before the script's range, focus and top item, so that those are set on a list that
      // has its content.
      if (p->items) list_box->NewList(std::move(p->items));
      list = std::move(list_box);
    } else {
      list = MakeBuilt<ui::ListViewer>(type_id, bounds, columns, h, v);
    }
    // Through the calls code makes; the list keeps its focused item in view, so a top item and
    // a focused one that cannot stand together are refused rather than stored otherwise.
    if (p->range) list->SetRange(static_cast<int>(*p->range));
    // Either of these two calls may move what the other one set. That is why both values are read
    // back below instead of being taken as done.
    if (p->focused) list->FocusItemNum(static_cast<int>(*p->focused));
    if (p->top) list->ScrollToItem(static_cast<int>(*p->top));
    // Only values the script gave are compared; the others may end up wherever the list puts them.
    if ((p->focused && list->focused() != *p->focused) || (p->top && list->top_item() != *p->top)) {
      return ScriptStatus::Error(
          line, "the list shows top item " + std::to_string(list->top_item()) + " and focuses " +
                    std::to_string(list->focused()) +
                    ": the focused item must lie within the range and on the page from the top "
                    "item, which starts a column");
    }
    *out = std::move(list);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

// node "text" [collapsed] [{ node ... }], appended at *tail (the next-sibling slot of the last
// node read), which then moves on.
ScriptStatus ReadOutlineNode(ValueCursor& cursor, int depth,
                             std::unique_ptr<ui::OutlineNode>** tail) {
  // Taken before the text is read, so that errors point at the line where the node begins.
  const int line = cursor.line();
  // The top nodes have depth 0 and the function calls itself once per level, so this limits the
  // recursion as well as the tree.
  if (depth >= ui::kMaxOutlineDepth) {
    return ScriptStatus::Error(line, "nodes nest deeper than " +
                                         std::to_string(ui::kMaxOutlineDepth) +
                                         " levels; the program would take the tree as damaged");
  }
  auto node = std::make_unique<ui::OutlineNode>();
  ScriptStatus status = cursor.TakeString(&node->text, "the node's text");
  if (status.ok()) status = CheckLength(node->text, line, "the node's text");
  if (!status.ok()) return status;
  if (cursor.TakeWordIf("collapsed")) node->expanded = false;
  // The end must be tested first: a leaf has no block, and then there may be nothing to peek at.
  if (!cursor.AtEnd() && cursor.Peek().kind == ValueKind::kBlock) {
    const Value* block = nullptr;
    status = cursor.TakeBlock(&block, "the node's children");
    if (!status.ok()) return status;
    ValueCursor children(*block);
    // Children are appended through a pointer to the slot to fill, without walking the list. For A
    // and B it starts at node->child, moves to A's `next` once A is stored, and B goes there. The
    // slots lie inside heap nodes, so they stay put when the owning pointers move.
    std::unique_ptr<ui::OutlineNode>* child_tail = &node->child;
    FieldReader reader;
    // The nested reader finishes before this block ends, so the lambda may hold the local tail by
    // reference; only nodes are accepted inside a node's block.
    reader.Add(
        "node", [&](ValueCursor& c) { return ReadOutlineNode(c, depth + 1, &child_tail); }, true);
    status = reader.Read(children, "a child node");
    if (!status.ok()) return status;
  }
  **tail = std::move(node);
  *tail = &(**tail)->next;
  return ScriptStatus::Ok();
}

ScriptStatus ParseOutline(FieldReader& reader, ValueCursor& block, std::uint16_t type_id,
                          SubviewSpec* plan) {
  struct Params {
    BarRefs bars;
    std::optional<ui::Point> delta;
    std::optional<std::int64_t> focused;
    std::unique_ptr<ui::OutlineNode> root;
    // Points into this same object, so Params must not be copied or moved; make_shared creates it
    // where it stays.
    std::unique_ptr<ui::OutlineNode>* tail = &root;
  };
  auto p = std::make_shared<Params>();
  p->bars.AddTo(reader);
  reader.Add("delta", PointField("delta", &p->delta));
  reader.Add("focused", NumberField("focused", 0, kMaxCoordinate, &p->focused));
  // Called for each top-level node, with the tail kept in the parameters between calls, so the
  // nodes join in script order.
  reader.Add(
      "node", [p](ValueCursor& cursor) { return ReadOutlineNode(cursor, 0, &p->tail); }, true);
  ScriptStatus status = reader.Read(block, "a field of an outline");
  if (!status.ok()) return status;
  const int line = plan->line;
  SetBuild(plan, [p, type_id, line](Subviews& subviews, const ui::Rect& bounds,
                                    std::unique_ptr<ui::View>* out) {
    ui::ScrollBar *h = nullptr, *v = nullptr;
    ScriptStatus found = p->bars.Find(subviews, &h, &v);
    if (!found.ok()) return found;
    // The outline works out its limit from the tree, as in code.
    auto outline = MakeBuilt<ui::Outline>(type_id, bounds, h, v, std::move(p->root));
    if (p->focused) {
      outline->Focused(static_cast<int>(*p->focused));
      // Read back because the outline may refuse an index that its lines do not reach. Collapsed
      // nodes matter here: what counts is the lines shown, not the nodes in the tree.
      if (outline->focused() != *p->focused) {
        return ScriptStatus::Error(line, "the outline shows " +
                                             std::to_string(outline->LineCount()) +
                                             " lines; focused must be one of them");
      }
    }
    // Scrolled after the focus is set, so that the script's delta is the last position given.
    if (p->delta) outline->ScrollTo(p->delta->x, p->delta->y);
    *out = std::move(outline);
    return ScriptStatus::Ok();
  });
  return ScriptStatus::Ok();
}

struct SubviewKind {
  std::string_view word;
  std::uint16_t type_id;
  SubviewParser parse;
};

// One table serves three purposes: it finds the parser for a word, gives FrameworkKindOf the word
// for an id, and lists the kinds that AddViewKinds registers. Several words share a parser, which
// tells them apart by plan->kind. Its entries live as long as the program, so pointers and
// references to them may be kept.
constexpr SubviewKind kSubviewKinds[] = {
    {"view", ui::View::kTypeId, ParsePlainView},
    {"button", ui::Button::kTypeId, ParseButton},
    {"statictext", ui::StaticText::kTypeId, ParseText},
    {"paramtext", ui::ParamText::kTypeId, ParseText},
    {"label", ui::Label::kTypeId, ParseText},
    {"inputline", ui::InputLine::kTypeId, ParseInputLine},
    {"cluster", ui::Cluster::kTypeId, ParseCluster},
    {"radiobuttons", ui::RadioButtons::kTypeId, ParseCluster},
    {"checkboxes", ui::CheckBoxes::kTypeId, ParseCluster},
    {"multicheckboxes", ui::MultiCheckBoxes::kTypeId, ParseCluster},
    {"scrollbar", ui::ScrollBar::kTypeId, ParseScrollBar},
    {"scroller", ui::Scroller::kTypeId, ParseScroller},
    {"history", ui::History::kTypeId, ParseHistory},
    {"listviewer", ui::ListViewer::kTypeId, ParseList},
    {"listbox", ui::ListBox::kTypeId, ParseList},
    {"outline", ui::Outline::kTypeId, ParseOutline},
};

// Null is an ordinary answer here: callers use it to tell a subview from other words.
const SubviewKind* FindSubviewKind(std::string_view word) {
  for (const SubviewKind& kind : kSubviewKinds) {
    if (kind.word == word) return &kind;
  }
  return nullptr;
}

// After the kind's word: [type N] (and, after "view type N", the base kind), then the block.
ScriptStatus ParseSubview(ValueCursor& cursor, const SubviewKind& kind, SubviewSpec* plan) {
  // Set before anything can fail or be parsed, because the parsers and SetBuild copy it for their
  // later errors.
  plan->line = cursor.line();
  // Two things are tracked apart: `base` chooses parser and class, `type_id` the number stored.
  // For "view type N listbox" the first becomes the listbox entry and the second N.
  const SubviewKind* base = &kind;
  std::uint16_t type_id = kind.type_id;
  if (kind.word == "view" && cursor.TakeWordIf("type")) {
    // "view type N KIND": a program's type stored as KIND (a plain view when KIND is left out).
    const int line = cursor.line();
    std::int64_t id = 0;
    ScriptStatus status = cursor.TakeNumber(1, kMaxWord, &id, "the type id");
    if (!status.ok()) return status;
    if (cursor.TakeWordIf("plainview")) {
      base = &kind;  // said out loud: a plain view
    } else if (!cursor.AtEnd() && cursor.Peek().kind == ValueKind::kWord) {
      // Looked at before it is taken, so that for an unknown word the cursor still stands on it
      // when the error is made.
      base = FindSubviewKind(cursor.Peek().text);
      if (base == nullptr) return cursor.Expected("the kind the type is stored as");
      (void)cursor.TakeWordIf(base->word);
    }
    // Checked against the base finally chosen, so it has to wait until the optional kind word has
    // been read.
    status = CheckTypeId(base->word, base->type_id, id, line);
    if (!status.ok()) return status;
    type_id = static_cast<std::uint16_t>(id);
  } else {
    ScriptStatus status = TakeTypeOption(cursor, kind.word, kind.type_id, &type_id);
    if (!status.ok()) return status;
  }
  // The parsers branch on this word and copy it, so it must be set before base->parse.
  plan->kind = std::string(base->word);
  const Value* block = nullptr;
  ScriptStatus status = cursor.TakeBlock(&block, "the block of the " + plan->kind);
  if (!status.ok()) return status;
  ValueCursor fields(*block);
  FieldReader reader;
  // The reader keeps addresses inside *plan, so the plan must not move until parse has returned.
  // The common fields and the name are added first; the parser then adds its own fields and reads
  // the block.
  plan->fields.AddTo(reader);
  reader.Add("name", [plan](ValueCursor& c) {
    const int line = c.line();
    ScriptStatus status = c.TakeWord(&plan->name, "the subview's name");
    // The word none is refused as a name because a reference written that way means no view and
    // could not reach it.
    if (status.ok() && plan->name == "none") {
      return ScriptStatus::Error(line, "\"none\" stands for no subview and cannot be a name");
    }
    return status;
  });
  return base->parse(reader, fields, type_id, plan);
}

// A subview kind as a resource or collection of its own: a view without siblings, so its
// references can only be none.
ScriptStatus CompileLoneView(const SubviewKind& kind, ValueCursor& statement,
                             std::unique_ptr<streams::Streamable>* out) {
  // A list of one, so that a lone view goes through the same building steps as the subviews of a
  // window.
  std::vector<SubviewSpec> specs(1);
  ScriptStatus status = ParseSubview(statement, kind, &specs[0]);
  if (!status.ok()) return status;
  Subviews subviews(specs);
  status = subviews.BuildAll();
  if (!status.ok()) return status;
  // No window takes this view in, so its state can be applied as soon as it is built.
  specs[0].fields.ApplyState(*subviews.views()[0]);
  *out = std::move(subviews.views()[0]);
  return ScriptStatus::Ok();
}

// --- Dialogs and windows ------------------------------------------------------------------------

ScriptStatus CompileWindow(bool dialog, ValueCursor& statement,
                           std::unique_ptr<streams::Streamable>* out) {
  const std::string_view kind = dialog ? "dialog" : "window";
  const std::uint16_t own_id = dialog ? ui::Dialog::kTypeId : ui::Window::kTypeId;
  // Starts as the class's own id; a type option in the script replaces it, and the id later
  // decides whether extra references are expected.
  std::uint16_t type_id = own_id;
  ScriptStatus status = TakeTypeOption(statement, kind, own_id, &type_id);
  if (!status.ok()) return status;
  const int line = statement.line();
  const Value* block = nullptr;
  status = statement.TakeBlock(&block, "the block of the " + std::string(kind));
  if (!status.ok()) return status;

  ViewFields fields;
  std::optional<std::string> title;
  std::optional<std::int64_t> flags, number, palette;
  std::optional<Reference> current;
  std::optional<std::vector<Reference>> extra;
  int extra_line = 0;
  std::vector<SubviewSpec> specs;
  // The reader writes into the locals above through their addresses, so they have to stay in place
  // until Read returns.
  FieldReader reader;
  fields.AddTo(reader);
  reader.Add("title", TextField("the title", &title));
  reader.Add("flags", NumberField("flags", 0, 0xFF, &flags));
  reader.Add("number", NumberField("number", kMinCoordinate, kMaxCoordinate, &number));
  reader.Add("palette", NumberField("palette (0 blue, 1 cyan, 2 gray)", 0, 2, &palette));
  reader.Add("current", ReferenceField("current", &current));
  reader.Add("extra", [&](ValueCursor& cursor) {
    extra_line = cursor.line();
    const Value* names = nullptr;
    ScriptStatus s = cursor.TakeBlock(&names, "the block of the extra references");
    if (!s.ok()) return s;
    // Makes the list present even if the block is empty. An empty extra block is then judged by
    // its count of 0 and not mistaken for a missing one.
    extra.emplace();
    ValueCursor items(*names);
    while (!items.AtEnd() && s.ok()) {
      std::optional<Reference> reference;
      s = ReferenceField("an extra reference", &reference)(items);
      // A none is kept as an entry with an empty name, because the position tells which reference
      // it is.
      if (s.ok()) extra->push_back(*reference);
    }
    return s;
  });
  // Maps a name to the line that first gave it, for the message about a second use.
  std::map<std::string, int> names;
  ValueCursor body(*block);
  status = reader.Read(body, "a field or a subview of the " + std::string(kind),
                       [&](ValueCursor& cursor) -> std::optional<ScriptStatus> {
                         const SubviewKind* sub = FindSubviewKind(cursor.Peek().text);
                         // Tells the reader that the word is no subview either, which leaves the
                         // error to the reader.
                         if (sub == nullptr) return std::nullopt;
                         (void)cursor.TakeWordIf(sub->word);
                         SubviewSpec plan;
                         ScriptStatus s = ParseSubview(cursor, *sub, &plan);
                         if (!s.ok()) return s;
                         // Views without a name are not recorded, so there may be several of them.
                         if (!plan.name.empty()) {
                           // emplace leaves an existing entry alone, so `first` still holds the
                           // line of the first use when the name is taken.
                           auto [first, fresh] = names.emplace(plan.name, plan.line);
                           if (!fresh) {
                             return ScriptStatus::Error(plan.line,
                                                        "the name \"" + plan.name +
                                                            "\" is given twice (first on line " +
                                                            std::to_string(first->second) + ")");
                           }
                         }
                         // The plan can move now: its closures hold copies or shared data, and the
                         // reader that pointed into it is gone.
                         specs.push_back(std::move(plan));
                         return ScriptStatus::Ok();
                       });
  if (!status.ok()) return status;
  if (!fields.bounds)
    return ScriptStatus::Error(line, "the " + std::string(kind) + " needs its bounds");

  const ProgramViewType* program_type = FindProgramViewType(type_id);
  const int references = program_type != nullptr ? program_type->references : 0;
  // The count must match exactly, as the stored data does not say how many follow. For a type with
  // 2 references, extra { A B C } is refused, and so is extra { A }.
  if (extra && (references == 0 || static_cast<int>(extra->size()) != references)) {
    return ScriptStatus::Error(
        extra_line, references == 0
                        ? "type " + std::to_string(type_id) + " stores no extra references"
                        : "type " + std::to_string(type_id) + " (" +
                              std::string(program_type->name) + ") stores " +
                              std::to_string(references) + " extra references, not " +
                              std::to_string(extra->size()));
  }
  // Asked for even when all are missing, so that the script says none for them openly. After both
  // tests, a type with references has exactly that many entries in `extra`.
  if (!extra && references > 0) {
    return ScriptStatus::Error(line, "type " + std::to_string(type_id) + " (" +
                                         std::string(program_type->name) + ") stores " +
                                         std::to_string(references) +
                                         " subview references after its data: give them as "
                                         "extra { NAME ... } (none for a missing one)");
  }

  std::unique_ptr<ui::Window> window;
  ReferencingDialog* referencing = nullptr;
  std::string title_text = title.value_or(std::string());
  if (!dialog) {
    window = MakeBuilt<ui::Window>(type_id, *fields.bounds, std::move(title_text),
                                   static_cast<std::int16_t>(number.value_or(ui::kWnNoNumber)));
  } else if (references > 0) {
    auto made = std::make_unique<ReferencingDialog>(type_id, *fields.bounds, std::move(title_text));
    // The unique_ptr below takes over ownership; this plain pointer is kept for SetReferences at
    // the end.
    referencing = made.get();
    window = std::move(made);
  } else {
    window = MakeBuilt<ui::Dialog>(type_id, *fields.bounds, std::move(title_text));
  }

  Subviews subviews(specs);
  // The views are finished, links included, before the first one is inserted, so a failure leaves
  // no half-filled window behind.
  status = subviews.BuildAll();
  if (!status.ok()) return status;
  // Insertion order is the tab order; the group stores the views front to back by itself.
  std::vector<ui::View*> inserted;
  // Insert takes ownership and returns the plain pointer. The views come in script order, so
  // inserted[i] belongs to specs[i], which the code below relies on.
  for (std::unique_ptr<ui::View>& view : subviews.views())
    inserted.push_back(window->Insert(std::move(view)));
  // Applied once all are inserted, so that the script's state flags come after whatever Insert
  // does to a view.
  for (std::size_t i = 0; i < specs.size(); ++i) specs[i].fields.ApplyState(*inserted[i]);

  // As a dialog built in code and then told SelectNext: the first control in tab order has the
  // focus, unless the script names another (or none).
  ui::View* focus = nullptr;
  // The views are the window's now: references are looked up among what was inserted.
  auto inserted_named = [&](const Reference& reference, ui::View** target) {
    *target = nullptr;
    if (reference.name.empty()) return ScriptStatus::Ok();
    for (std::size_t i = 0; i < specs.size(); ++i) {
      // The loop needs no break: names are unique within the window, so there is one match at
      // most.
      if (specs[i].name == reference.name) *target = inserted[i];
    }
    if (*target != nullptr) return ScriptStatus::Ok();
    return ScriptStatus::Error(reference.line,
                               "no subview here is named \"" + reference.name + "\"");
  };
  if (current) {
    status = inserted_named(*current, &focus);
    if (!status.ok()) return status;
    // A null focus comes from current none and skips the test: the window then has no current
    // view.
    if (focus != nullptr && (focus->options() & ui::kOfSelectable) == 0) {
      return ScriptStatus::Error(current->line, "\"" + current->name + "\" cannot take the focus");
    }
  } else {
    // Goes by script order: with a label, an input line and a button, the input line gets the
    // focus if it is the first that is both selectable and visible. Without such a view the focus
    // stays null.
    for (ui::View* view : inserted) {
      if ((view->options() & ui::kOfSelectable) != 0 && view->GetState(ui::kSfVisible)) {
        focus = view;
        break;
      }
    }
  }
  // Called after the subviews' states are applied, since the search above depends on which of them
  // are visible.
  window->SetCurrent(focus);

  // These three are set only if the script gives them; otherwise the constructor's values stay.
  if (flags) window->SetFlags(static_cast<std::uint8_t>(*flags));
  if (number) window->SetNumber(static_cast<std::int16_t>(*number));
  if (palette) window->SetPalette(static_cast<ui::WindowPalette>(*palette));
  // The window's common fields go on last among its settings, the state after the rest as for the
  // subviews.
  fields.Apply(*window);
  fields.ApplyState(*window);
  if (referencing != nullptr) {
    std::vector<const ui::View*> targets;
    // `extra` has a value here: a referencing dialog is made only when the type stores references,
    // and the tests above then demanded the list.
    for (std::size_t i = 0; i < extra->size(); ++i) {
      const Reference& reference = (*extra)[i];
      ui::View* target = nullptr;
      status = inserted_named(reference, &target);
      if (!status.ok()) return status;
      // What the program's loader would refuse there.
      const ExtraReference& wanted = program_type->extra[i];
      // A none has no class to test and passes. The id compared is the one the view is stored
      // under, so a program's own type is told apart from its base.
      if (target != nullptr && !wanted.Allows(target->TypeId())) {
        return ScriptStatus::Error(
            reference.line, "\"" + reference.name + "\" (type " + std::to_string(target->TypeId()) +
                                ") cannot be the " + std::string(wanted.what) + " of the " +
                                std::string(program_type->name));
      }
      // A null is added for none, which keeps the later targets in their positions.
      targets.push_back(target);
    }
    referencing->SetReferences(std::move(targets));
  }
  *out = std::move(window);
  return ScriptStatus::Ok();
}

}  // namespace

// The result points at string literals, so it may be kept; an unknown id gives an empty view. The
// second table holds the kinds that are not subviews and so are missing from kSubviewKinds.
std::string_view FrameworkKindOf(std::uint16_t id) {
  static constexpr std::pair<std::uint16_t, std::string_view> kTopKinds[] = {
      {ui::Window::kTypeId, "window"},       {ui::Dialog::kTypeId, "dialog"},
      {ui::MenuBar::kTypeId, "menubar"},     {ui::MenuBox::kTypeId, "menubox"},
      {ui::MenuPopup::kTypeId, "popupmenu"}, {ui::StatusLine::kTypeId, "statusline"}};
  for (const SubviewKind& kind : kSubviewKinds) {
    if (kind.type_id == id) return kind.word;
  }
  for (const auto& [type_id, word] : kTopKinds) {
    if (type_id == id) return word;
  }
  return {};
}

streams::Status AddViewKinds(ScriptKinds& kinds) {
  std::vector<std::pair<std::string_view, KindFunction>> entries = {
      {"dialog", [](ValueCursor& c, auto* out) { return CompileWindow(true, c, out); }},
      {"window", [](ValueCursor& c, auto* out) { return CompileWindow(false, c, out); }},
  };
  for (const SubviewKind& kind : kSubviewKinds) {
    // The closure keeps a reference to the table entry, not to a loop copy, so it can be called
    // long after this function has returned.
    entries.emplace_back(kind.word,
                         [&kind](ValueCursor& c, std::unique_ptr<streams::Streamable>* out) {
                           return CompileLoneView(kind, c, out);
                         });
  }
  for (auto& [name, function] : entries) {
    // The first name refused ends the work, with the earlier kinds already added and the menu
    // kinds not yet.
    streams::Status status = kinds.Add(name, std::move(function));
    if (!status.ok()) return status;
  }
  return AddMenuKinds(kinds);
}

}  // namespace vantres

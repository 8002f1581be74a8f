// The fields inside the blocks of the view kinds (view_kinds.h, menu_kinds.h): a word, then the
// values it takes, each field once unless it repeats (menu items, subviews). Readers of numbers,
// points, rectangles, texts, flags and subview names fill optionals, so a kind can tell a field
// the script left out (it keeps the framework's default) from one it gave.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/view.h"
#include "tools/vantres/script_syntax.h"

namespace vantres {

inline constexpr std::int64_t kMinCoordinate = -32768;
inline constexpr std::int64_t kMaxCoordinate = 32767;
inline constexpr std::int64_t kMaxWord = 0xFFFF;

// The fields of one block. Invariant: each field that is not repeatable is taken at most once.
class FieldReader {
 public:
  // Reads the values of a field whose word was taken.
  using Handler = std::function<ScriptStatus(ValueCursor&)>;
  // Handles a word that is no field (a subview's kind): nullopt when it does not know the word,
  // else the outcome of reading what the word starts (the word not yet taken).
  using Other = std::function<std::optional<ScriptStatus>(ValueCursor&)>;

  void Add(std::string_view name, Handler handler, bool repeatable = false) {
    fields_.push_back({std::string(name), std::move(handler), repeatable});
  }

  // Reads the whole block; anything but a known word is an error that lists what `what` takes.
  ScriptStatus Read(ValueCursor& block, std::string_view what, const Other& other = {});
  // Reads known fields for as long as they come: the attributes that follow a menu item.
  ScriptStatus ReadKnown(ValueCursor& cursor);

 private:
  struct Field {
    std::string name;
    Handler handler;
    bool repeatable;
  };

  // Takes the field that comes next, if any; *handled says whether there was one.
  ScriptStatus TakeOne(ValueCursor& cursor, bool* handled);
  std::string Names() const;

  std::vector<Field> fields_;
  std::map<std::string, int> seen_;  // field -> the line it was first given on
};

// A number within [min, max].
FieldReader::Handler NumberField(std::string what, std::int64_t min, std::int64_t max,
                                 std::optional<std::int64_t>* out);
// Two coordinates.
FieldReader::Handler PointField(std::string what, std::optional<ui::Point>* out);
// Left, top, right, bottom; right below left or bottom above top is an error.
FieldReader::Handler RectField(std::string what, std::optional<ui::Rect>* out);
// A string of at most 255 bytes.
FieldReader::Handler TextField(std::string what, std::optional<std::string>* out);
// A word alone.
FieldReader::Handler FlagField(bool* out);

// A subview named in the script; an empty name is none.
struct Reference {
  std::string name;
  int line = 0;
};
// A subview's name, or "none".
FieldReader::Handler ReferenceField(std::string what, std::optional<Reference>* out);

// The fields every view stores; what the script leaves out keeps the value the framework gives
// the view when it is built in code.
struct ViewFields {
  std::optional<ui::Rect> bounds;
  std::optional<ui::Point> cursor;
  std::optional<std::int64_t> grow_mode, drag_mode, help_ctx, state, options, event_mask;

  // bounds, cursor, growmode, dragmode, helpctx, state, options, eventmask.
  void AddTo(FieldReader& reader);
  // Everything but the state, which waits until the view is in its group (inserting shows it).
  void Apply(ui::View& view) const;
  void ApplyState(ui::View& view) const;
};

// The script kind stored under the framework's type id `id` ("listbox" for 16), or "" when the
// id is no framework view's.
std::string_view FrameworkKindOf(std::uint16_t id);

// Checks that a kind may store under `id`: its own framework id, or a program type with this
// kind as its base (program_types.h).
ScriptStatus CheckTypeId(std::string_view kind, std::uint16_t own_id, std::int64_t id, int line);

// Takes "type N" when it comes next and checks N for the kind; *id keeps its value otherwise.
ScriptStatus TakeTypeOption(ValueCursor& cursor, std::string_view kind, std::uint16_t own_id,
                            std::uint16_t* id);

}  // namespace vantres

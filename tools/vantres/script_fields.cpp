/*
 * Reads the named fields of a view's block into optionals and later puts the given ones on the
 * finished view. A kind registers names and handlers in a FieldReader, which matches the next
 * word, takes it and lets the handler take the values behind it. The handlers made here write
 * through pointers to the caller's variables, which must outlive the reading. ViewFields bundles
 * the common fields: AddTo comes before reading, Apply once the view exists, and ApplyState after
 * it has joined its group. The checks at the end decide which type ids a kind may be stored under.
 */
#include "tools/vantres/script_fields.h"

#include "platform/ui/view.h"
#include "tools/vantres/program_types.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {

// Registered fields are tried first, so a field hides a subview kind of the same name. Only a word
// that is no field goes to `other`.
ScriptStatus FieldReader::Read(ValueCursor& block, std::string_view what, const Other& other) {
  while (!block.AtEnd()) {
    bool handled = false;
    ScriptStatus status = TakeOne(block, &handled);
    if (!status.ok()) return status;
    if (handled) continue;
    if (other && block.Peek().kind == ValueKind::kWord) {
      std::optional<ScriptStatus> result = other(block);
      // An Ok from `other` must mean that it took something, or the loop would meet the same word
      // again without end. nullopt falls through to the error below.
      if (result.has_value()) {
        if (!result->ok()) return *result;
        continue;
      }
    }
    return block.Expected(std::string(what) + " (" + Names() + ")");
  }
  return ScriptStatus::Ok();
}

// The first value that is no known field ends the reading without an error and stays untaken for
// the caller.
ScriptStatus FieldReader::ReadKnown(ValueCursor& cursor) {
  for (;;) {
    if (cursor.AtEnd()) return ScriptStatus::Ok();
    bool handled = false;
    ScriptStatus status = TakeOne(cursor, &handled);
    if (!status.ok() || !handled) return status;
  }
}

ScriptStatus FieldReader::TakeOne(ValueCursor& cursor, bool* handled) {
  const Value& next = cursor.Peek();
  if (next.kind != ValueKind::kWord) return ScriptStatus::Ok();
  for (Field& field : fields_) {
    if (field.name != next.text) continue;
    const int line = next.line;
    if (!field.repeatable) {
      // `seen_` lasts as long as the reader, so each block or menu item needs a reader of its own;
      // a reused one would refuse a field the earlier block gave.
      auto [first, fresh] = seen_.emplace(field.name, line);
      if (!fresh) {
        return ScriptStatus::Error(line, "\"" + field.name + "\" is given twice (first on line " +
                                             std::to_string(first->second) + ")");
      }
    }
    (void)cursor.TakeWordIf(field.name);
    *handled = true;
    return field.handler(cursor);
  }
  return ScriptStatus::Ok();
}

std::string FieldReader::Names() const {
  std::string names;
  for (const Field& field : fields_) {
    if (!names.empty()) names += ", ";
    names += field.name;
  }
  return names;
}

// The range is enforced here, which is what lets Apply narrow the values later without losing
// bits. On an error *out stays as it was.
FieldReader::Handler NumberField(std::string what, std::int64_t min, std::int64_t max,
                                 std::optional<std::int64_t>* out) {
  return [what, min, max, out](ValueCursor& cursor) {
    std::int64_t value = 0;
    ScriptStatus status = cursor.TakeNumber(min, max, &value, what);
    if (status.ok()) *out = value;
    return status;
  };
}

FieldReader::Handler PointField(std::string what, std::optional<ui::Point>* out) {
  return [what, out](ValueCursor& cursor) {
    std::int64_t x = 0, y = 0;
    ScriptStatus status = cursor.TakeNumber(kMinCoordinate, kMaxCoordinate, &x, what + " x");
    if (status.ok()) status = cursor.TakeNumber(kMinCoordinate, kMaxCoordinate, &y, what + " y");
    if (status.ok()) *out = ui::Point{static_cast<int>(x), static_cast<int>(y)};
    return status;
  };
}

// Equal edges are allowed: 5 5 5 5 is an empty rectangle and passes, while 10 2 8 5 fails because
// 8 is left of 10. The error names the line of the first number.
FieldReader::Handler RectField(std::string what, std::optional<ui::Rect>* out) {
  return [what, out](ValueCursor& cursor) {
    const int line = cursor.line();
    std::int64_t v[4] = {};
    const char* names[4] = {" left", " top", " right", " bottom"};
    for (int i = 0; i < 4; ++i) {
      ScriptStatus status =
          cursor.TakeNumber(kMinCoordinate, kMaxCoordinate, &v[i], what + names[i]);
      if (!status.ok()) return status;
    }
    // A size below zero is no rectangle; the framework would quietly make it empty.
    if (v[2] < v[0] || v[3] < v[1]) {
      return ScriptStatus::Error(line, what + " end left of or above where they start");
    }
    *out = ui::Rect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                    static_cast<int>(v[3]));
    return ScriptStatus::Ok();
  };
}

FieldReader::Handler TextField(std::string what, std::optional<std::string>* out) {
  return [what, out](ValueCursor& cursor) {
    const int line = cursor.line();
    std::string text;
    ScriptStatus status = cursor.TakeString(&text, what);
    if (status.ok()) status = CheckLength(text, line, what);
    if (status.ok()) *out = std::move(text);
    return status;
  };
}

// Takes no value from the cursor and can only switch the flag on, so the caller must start it at
// false.
FieldReader::Handler FlagField(bool* out) {
  return [out](ValueCursor&) {
    *out = true;
    return ScriptStatus::Ok();
  };
}

FieldReader::Handler ReferenceField(std::string what, std::optional<Reference>* out) {
  return [what, out](ValueCursor& cursor) {
    Reference reference;
    reference.line = cursor.line();
    ScriptStatus status =
        cursor.TakeWord(&reference.name, what + " (a subview's name or \"none\")");
    // `none` leaves an empty name in a filled optional, which keeps it apart from a field the
    // script left out.
    if (reference.name == "none") reference.name.clear();
    if (status.ok()) *out = std::move(reference);
    return status;
  };
}

void ViewFields::AddTo(FieldReader& reader) {
  reader.Add("bounds", RectField("bounds", &bounds));
  reader.Add("cursor", PointField("cursor", &cursor));
  // The two modes end at 0xFF because Apply stores them in 8 bits; the remaining numbers have 16.
  reader.Add("growmode", NumberField("growmode", 0, 0xFF, &grow_mode));
  reader.Add("dragmode", NumberField("dragmode", 0, 0xFF, &drag_mode));
  reader.Add("helpctx", NumberField("helpctx", 0, kMaxWord, &help_ctx));
  reader.Add("state", NumberField("state", 0, kMaxWord, &state));
  reader.Add("options", NumberField("options", 0, kMaxWord, &options));
  reader.Add("eventmask", NumberField("eventmask", 0, kMaxWord, &event_mask));
}

// The bounds are not set here, so the kind has to use them itself.
void ViewFields::Apply(ui::View& view) const {
  if (cursor) view.SetCursor(cursor->x, cursor->y);
  if (grow_mode) view.SetGrowMode(static_cast<std::uint8_t>(*grow_mode));
  if (drag_mode) view.SetDragMode(static_cast<std::uint8_t>(*drag_mode));
  if (help_ctx) view.SetHelpCtx(static_cast<std::uint16_t>(*help_ctx));
  if (options) view.SetOptions(static_cast<std::uint16_t>(*options));
  if (event_mask) view.SetEventMask(static_cast<std::uint16_t>(*event_mask));
}

void ViewFields::ApplyState(ui::View& view) const {
  if (!state) return;
  const auto wanted = static_cast<std::uint16_t>(*state);
  // The bits of a running program are never stored; setting them here would only move the
  // focus around the group being built.
  constexpr std::uint16_t kTransient =
      ui::kSfActive | ui::kSfSelected | ui::kSfFocused | ui::kSfExposed;
  // Goes through all 16 bits and ends when 0x8000, shifted and cut to 16 bits, becomes 0.
  for (std::uint16_t bit = 1; bit != 0; bit = static_cast<std::uint16_t>(bit << 1)) {
    if ((bit & kTransient) != 0) continue;
    // Only bits that differ are switched: with the view at 1 and 9 wanted, the XOR leaves bit 8
    // alone. The state is read anew each round, since an earlier SetState may have changed it.
    if (((view.state() ^ wanted) & bit) != 0) view.SetState(bit, (wanted & bit) != 0);
  }
}

// The tests go from the kind's own id over other framework ids to the program's types, so each
// refusal can say what the id really is. `id` must already fit 16 bits, because the lookups cut
// it: 65552 would be looked up as 16.
ScriptStatus CheckTypeId(std::string_view kind, std::uint16_t own_id, std::int64_t id, int line) {
  if (id == own_id) return ScriptStatus::Ok();
  const std::string_view framework = FrameworkKindOf(static_cast<std::uint16_t>(id));
  if (!framework.empty()) {
    return ScriptStatus::Error(line, "type " + std::to_string(id) + " is the framework's " +
                                         std::string(framework) + ", not a " + std::string(kind));
  }
  const ProgramViewType* type = FindProgramViewType(static_cast<std::uint16_t>(id));
  if (type == nullptr) {
    // Collects the ids that would have been accepted for this kind, so that the message can offer
    // them.
    std::string known;
    for (const ProgramViewType& t : kProgramViewTypes) {
      if (t.base != kind) continue;
      known += (known.empty() ? "" : ", ") + std::to_string(t.id);
    }
    return ScriptStatus::Error(
        line, "type " + std::to_string(id) + " is no view type of the program stored as a " +
                  std::string(kind) +
                  (known.empty() ? std::string(" (none is)") : " (those are " + known + ")"));
  }
  if (type->base != kind) {
    return ScriptStatus::Error(line, "type " + std::to_string(id) + " (" + std::string(type->name) +
                                         ") is stored as a " + std::string(type->base) +
                                         ", not as a " + std::string(kind));
  }
  return ScriptStatus::Ok();
}

ScriptStatus TakeTypeOption(ValueCursor& cursor, std::string_view kind, std::uint16_t own_id,
                            std::uint16_t* id) {
  if (!cursor.TakeWordIf("type")) return ScriptStatus::Ok();
  // Read after `type` is taken, so errors point at the number. Id 0 is outside the range, and *id
  // changes only when every check has passed.
  const int line = cursor.line();
  std::int64_t value = 0;
  ScriptStatus status = cursor.TakeNumber(1, kMaxWord, &value, "the type id");
  if (status.ok()) status = CheckTypeId(kind, own_id, value, line);
  if (status.ok()) *id = static_cast<std::uint16_t>(value);
  return status;
}

}  // namespace vantres

// The program's own stored view types, which resource files hold beside the framework's: each is
// stored in the layout of a framework type (its base), some with references to subviews after
// the base's data. The compiler lets a script store a view under one of these ids only with the
// base kind listed here, and the dumper reads them by the same table, so the two cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantres {

// One subview reference a program dialog stores after its data, and the types its loader takes
// there (the card list dialog's title list must be a card title list).
struct ExtraReference {
  std::string_view what;                 // "the title list", for messages
  std::array<std::uint16_t, 4> types{};  // the type ids it may point at; none given: any view

  bool Allows(std::uint16_t id) const {
    if (types[0] == 0) return true;
    for (const std::uint16_t type : types) {
      if (type != 0 && type == id) return true;
    }
    return false;
  }
};

struct ProgramViewType {
  std::uint16_t id;
  std::string_view base;  // the script kind whose layout it has: "dialog", "listbox", ...
  std::string_view name;  // for the dump
  int references;         // subview references stored after a dialog's data
  // Event classes the program's class adds to its base's when it is built (the card count view
  // hears the broadcast that brings the date), so a compiled one has them too.
  std::uint16_t event_mask_added = 0;
  std::array<ExtraReference, 3> extra{};  // the first `references` of them
};

inline constexpr ProgramViewType kProgramViewTypes[] = {
    {657, "view", "card count view", 0, 0x0200},
    {697, "statusline", "status line with hints", 0},
    {741, "menubar", "program menu bar", 0},
    {2002,
     "dialog",
     "card fields dialog",
     3,
     0,
     {{{"first field"}, {"second field"}, {"third field"}}}},
    {2003, "inputline", "number input line", 0},
    {2101, "button", "layout button", 0},
    {2102, "inputline", "plain input line", 0},
    {2301,
     "dialog",
     "card list dialog",
     3,
     0,
     {{{"title list", {2303}},
       {"first mark list", {2305, 2306}},
       {"second mark list", {2305, 2306}}}}},
    {2303, "listbox", "card title list", 0},
    {2304, "inputline", "card search line", 0},
    {2305, "listbox", "card mark list (first)", 0},
    {2306, "listbox", "card mark list (second)", 0},
    {7100, "outline", "topic outline", 0},
    {7101,
     "dialog",
     "topic pick dialog",
     2,
     0,
     {{{"topic view"}, {"input line", {11, 2003, 2102, 2304}}}}},
    {7103, "listbox", "topic list", 0},
};

// The entry of `id`, or null.
inline const ProgramViewType* FindProgramViewType(std::uint16_t id) {
  for (const ProgramViewType& type : kProgramViewTypes) {
    if (type.id == id) return &type;
  }
  return nullptr;
}

}  // namespace vantres

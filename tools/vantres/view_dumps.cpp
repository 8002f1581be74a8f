/*
 * Prints stored views as text straight from a stream, field by field, without building a view
 * object. AddViewDumps pairs type ids with layout functions; a layout that extends another calls
 * that one first and reads on from where it stopped, so the order of reads is the stored order.
 * Nested objects, such as a group's subviews or an input line's validator, go through
 * DumpContext::Object. Errors stay in the stream: a function reads a run of fields, then tests
 * in.ok() before it prints them. References are 1-based subview indexes, with 0 for none.
 */
#include "tools/vantres/view_dumps.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/view.h"
#include "tools/vantres/program_types.h"
#include "tools/vantres/script_syntax.h"

namespace vantres {

namespace {

// `digits` is a minimum width filled with zeros, not a limit: Hex(0x1F, 4) gives 0x001F, and a
// value that needs more digits still shows in full. A 32-bit value takes at most ten characters
// and the end mark at widths up to 8, which the buffer holds.
std::string Hex(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(value));
  return buf;
}

// Reads the 22 bytes every view begins with; returns the options word, which says what some
// types store after them.
std::uint16_t ViewFields(streams::Stream& in, DumpContext& dump) {
  // Declarators in one declaration are evaluated from left to right, so x is read before y. Moving
  // such reads into the arguments of one call would leave their order open and could swap the
  // fields.
  const int x = in.ReadI16(), y = in.ReadI16();
  const int w = in.ReadI16(), h = in.ReadI16();
  const int cx = in.ReadI16(), cy = in.ReadI16();
  const std::uint8_t grow = in.ReadU8(), drag = in.ReadU8();
  const std::uint16_t help = in.ReadU16(), state = in.ReadU16();
  const std::uint16_t options = in.ReadU16(), events = in.ReadU16();
  // A failed read yields 0, so a caller that tests an option bit takes the branch without the
  // optional data; the stream still carries the error.
  if (!in.ok()) return 0;
  // The stream holds origin and size, while the script's bounds are two corners: x 2 with w 10
  // prints 2 as left and 12 as right.
  dump.Line("bounds: " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + w) +
            " " + std::to_string(y + h));
  dump.Line("cursor: " + std::to_string(cx) + " " + std::to_string(cy));
  dump.Hex("growmode", grow, 2);
  dump.Hex("dragmode", drag, 2);
  dump.Field("helpctx", help);
  dump.Hex("state", state, 4);
  dump.Hex("options", options, 4);
  dump.Hex("eventmask", events, 4);
  return options;
}

// Indexes start at 1, which leaves 0 free to mean no view.
std::string RefText(int k) { return k == 0 ? "none" : "[" + std::to_string(k) + "]"; }

// A reference to a sibling in the same group, checked once the group is read.
void PeerRef(streams::Stream& in, DumpContext& dump, std::string_view name) {
  const int k = in.ReadU16();
  if (!in.ok()) return;
  dump.Line(std::string(name) + ": " + RefText(k));
  // The target may come later in the stream than the view that refers to it: [2] may name [5],
  // which has not been read yet. So the index is only handed over here, and GroupFields passes the
  // count to EndGroup after its last subview.
  dump.PeerReference(name, k);
}

// What a group read: its subviews' type ids in stream order.
struct GroupRead {
  // The subview shown as [k] is types[k - 1]. GroupFields adds an entry after a subview was read,
  // so once it returns true there is one entry for each stored subview.
  std::vector<std::uint16_t> types;
  int count() const { return static_cast<int>(types.size()); }
};

// A group's reference to one of its own subviews; returns it (0 for none, or after a failure).
int SubviewRef(streams::Stream& in, DumpContext& dump, std::string_view name,
               const GroupRead& group) {
  const int k = in.ReadU16();
  if (!in.ok()) return 0;
  // Printed before the index is checked, so a number outside the group still shows in the output.
  dump.Line(std::string(name) + ": " + RefText(k));
  return dump.SubviewReference(in, name, k, group.count()) ? k : 0;
}

void Pair(streams::Stream& in, DumpContext& dump, std::string_view name) {
  const int x = in.ReadI16(), y = in.ReadI16();
  if (in.ok()) dump.Line(std::string(name) + ": " + std::to_string(x) + " " + std::to_string(y));
}

void Signed16(streams::Stream& in, DumpContext& dump, std::string_view name) {
  const int value = in.ReadI16();
  if (in.ok()) dump.Field(name, value);
}

void PString(streams::Stream& in, DumpContext& dump, std::string_view name) {
  const std::string text = in.ReadPString();
  if (in.ok()) dump.Text(name, text);
}

void PlainView(streams::Stream& in, DumpContext& dump) { (void)ViewFields(in, dump); }

// View fields, the subviews in stream order, the current one. False when what follows the group
// cannot be located (a damaged or unknown subview) or its references are damaged.
bool GroupFields(streams::Stream& in, DumpContext& dump, GroupRead* group) {
  (void)ViewFields(in, dump);
  const int count = in.ReadU16();
  if (!in.ok()) return false;
  dump.Field("subviews", count);
  dump.BeginGroup();
  // The stored count can be as high as 65535 in a damaged stream, but the first subview that fails
  // ends the loop.
  for (int k = 1; k <= count; ++k) {
    std::uint16_t type_id = 0;
    if (!dump.Object(in, "[" + std::to_string(k) + "]", &type_id)) {
      // A false result while the stream is still in order means that the type was unknown: its
      // length is unknown too, so the next subview has no known start. With 5 subviews and a
      // failure at [2], the line reports 3 more; after the last one there is nothing to report.
      if (in.ok() && k < count) {
        dump.Line("(" + std::to_string(count - k) +
                  " more subviews cannot be located after an object of unknown type)");
      }
      return false;
    }
    group->types.push_back(type_id);
  }
  dump.EndGroup(in, count);
  (void)SubviewRef(in, dump, "current", *group);
  // One test covers the sibling references given to EndGroup and the current index as well, since
  // both calls receive the stream.
  return in.ok();
}

void Group(streams::Stream& in, DumpContext& dump) {
  // A plain group stores nothing after its group fields, so the result of GroupFields decides
  // nothing here; windows and desktops read on and must test it.
  GroupRead group;
  (void)GroupFields(in, dump, &group);
}

bool WindowFields(streams::Stream& in, DumpContext& dump, GroupRead* group) {
  if (!GroupFields(in, dump, group)) return false;
  const std::uint8_t flags = in.ReadU8();
  // The zoom rectangle is stored as two corners and printed as it stands, unlike the view's
  // bounds, which are stored as origin and size.
  const int ax = in.ReadI16(), ay = in.ReadI16(), bx = in.ReadI16(), by = in.ReadI16();
  const int number = in.ReadI16(), palette = in.ReadI16();
  if (!in.ok()) return false;
  dump.Hex("flags", flags, 2);
  dump.Line("zoom: " + std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(bx) +
            " " + std::to_string(by));
  dump.Field("number", number);
  // Printed before it is checked, so a palette of 7 appears in the dump as well as in the error it
  // causes.
  dump.Field("palette", palette);
  // The window knows three palettes and its frame only as a frame, as the loader does.
  if (palette < 0 || palette > 2) {
    in.SetError(streams::Status::Corrupt("window palette " + std::to_string(palette) +
                                         " (0 blue, 1 cyan, 2 gray)"));
    return false;
  }
  const int frame = SubviewRef(in, dump, "frame", *group);
  // SubviewRef has compared the index with the group's count, so frame - 1 lies within types. A 0,
  // for no frame or a failed reference, skips the class test.
  if (frame != 0 && group->types[frame - 1] != 2) {
    in.SetError(streams::Status::WrongType("frame [" + std::to_string(frame) + "] is type " +
                                           std::to_string(group->types[frame - 1]) +
                                           ", not a frame (type 2)"));
    return false;
  }
  PString(in, dump, "title");
  return in.ok();
}

void Window(streams::Stream& in, DumpContext& dump) {
  GroupRead group;
  (void)WindowFields(in, dump, &group);
}

// A dialog of the program with subview references after its data.
void ReferencingDialog(streams::Stream& in, DumpContext& dump, const ProgramViewType& type) {
  // The stream holds no count of these references: it comes from the type's table entry, and a
  // wrong number there would misplace whatever is read next.
  const int count = type.references;
  GroupRead group;
  if (!WindowFields(in, dump, &group)) return;
  std::string line = "extra:";
  std::vector<int> references;
  for (int i = 0; i < count; ++i) {
    const int k = in.ReadU16();
    if (!in.ok()) return;
    line += " " + RefText(k);
    references.push_back(k);
  }
  // The whole row is printed before the first index is checked, so one bad reference does not hide
  // the others.
  dump.Line(line);
  for (int i = 0; i < count; ++i) {
    const int k = references[i];
    // The position decides the meaning: the i-th stored reference belongs to the i-th entry of the
    // type's table, which therefore needs at least `references` entries.
    const ExtraReference& extra = type.extra[static_cast<std::size_t>(i)];
    // The index check has to come before the class check, which looks up types[k - 1] and would
    // otherwise reach outside the vector for a damaged index.
    if (!dump.SubviewReference(in, "the " + std::string(extra.what), k, group.count())) return;
    // The program's loader takes only a view of its own class there.
    if (k != 0 && !extra.Allows(group.types[k - 1])) {
      in.SetError(streams::Status::WrongType("the " + std::string(extra.what) + " [" +
                                             std::to_string(k) + "] is type " +
                                             std::to_string(group.types[k - 1]) + ", which the " +
                                             std::string(type.name) + " does not take there"));
      return;
    }
  }
}

void Desktop(streams::Stream& in, DumpContext& dump) {
  GroupRead group;
  if (!GroupFields(in, dump, &group)) return;
  (void)SubviewRef(in, dump, "background", group);
  const int tile = in.ReadU8();
  if (in.ok()) dump.Field("tilecolumnsfirst", tile);
}

void Background(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  const std::uint8_t pattern = in.ReadU8();
  if (in.ok()) dump.Text("pattern", std::string(1, static_cast<char>(pattern)));
}

void ScrollBar(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  // The names stand in stored order. They both label and drive the reads, so sorting them would
  // print values under the wrong names.
  for (const char* name : {"value", "min", "max", "pgstep", "arstep"}) Signed16(in, dump, name);
  // Five bare bytes with no length in front, unlike the texts that ReadPString reads.
  const std::string chars = in.ReadBytes(5);
  if (in.ok()) dump.Text("chars", chars);
}

void ScrollerFields(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  PeerRef(in, dump, "hscrollbar");
  PeerRef(in, dump, "vscrollbar");
  Pair(in, dump, "delta");
  Pair(in, dump, "limit");
}

void Scroller(streams::Stream& in, DumpContext& dump) { ScrollerFields(in, dump); }

void ListViewer(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  PeerRef(in, dump, "hscrollbar");
  PeerRef(in, dump, "vscrollbar");
  for (const char* name : {"columns", "top", "focused", "range"}) Signed16(in, dump, name);
}

void ListBox(streams::Stream& in, DumpContext& dump) {
  // A list box is a list viewer with its list stored behind it as a nested object of its own type.
  ListViewer(in, dump);
  (void)dump.Object(in, "list");
}

void StaticText(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  PString(in, dump, "text");
}

void ParamText(streams::Stream& in, DumpContext& dump) {
  StaticText(in, dump);
  Signed16(in, dump, "params");
}

void Label(streams::Stream& in, DumpContext& dump) {
  StaticText(in, dump);
  PeerRef(in, dump, "link");
}

void History(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  PeerRef(in, dump, "link");
  const int id = in.ReadU16();
  if (in.ok()) dump.Field("id", id);
}

void Button(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  PString(in, dump, "title");
  const int command = in.ReadU16();
  const std::uint8_t flags = in.ReadU8();
  const int am_default = in.ReadU8();
  if (!in.ok()) return;
  dump.Field("command", command);
  dump.Hex("flags", flags, 2);
  dump.Field("amdefault", am_default);
}

void InputLine(streams::Stream& in, DumpContext& dump) {
  const std::uint16_t options = ViewFields(in, dump);
  for (const char* name : {"maxlen", "curpos", "firstpos", "selstart", "selend"}) {
    Signed16(in, dump, name);
  }
  PString(in, dump, "text");
  // The option bit is the only sign that a validator follows. Reading an object without it would
  // consume the bytes of whatever comes after this input line.
  if (in.ok() && (options & ui::kOfVersion20) != 0) (void)dump.Object(in, "validator");
}

void ClusterFields(streams::Stream& in, DumpContext& dump) {
  const std::uint16_t options = ViewFields(in, dump);
  if (!in.ok()) return;
  // The option bit selects one of two layouts: 10 bytes with it (a 32-bit value, a 16-bit sel, a
  // 32-bit mask) or 4 bytes without it. The wrong choice would shift the items that follow.
  if ((options & ui::kOfVersion20) != 0) {
    const std::uint32_t value = in.ReadU32();
    const int sel = in.ReadI16();
    const std::uint32_t enable = in.ReadU32();
    if (!in.ok()) return;
    // Shown both ways because a value may be a number or a set of bits: 5 prints as 5
    // (0x00000005).
    dump.Line("value: " + std::to_string(value) + " (" + Hex(value, 8) + ")");
    dump.Field("sel", sel);
    dump.Hex("enable", enable, 8);
  } else {
    dump.Line("(old data: no enable mask, a 16-bit value)");
    const int value = in.ReadU16();
    const int sel = in.ReadI16();
    if (!in.ok()) return;
    dump.Field("value", value);
    dump.Field("sel", sel);
  }
  dump.Open("items");
  // The items are read in place by their fields, not through dump.Object as a list box's list is.
  DumpStringCollectionFields(in, dump);
  dump.Close();
}

void MultiCheckBoxes(streams::Stream& in, DumpContext& dump) {
  ClusterFields(in, dump);
  // A failure inside ClusterFields needs no test of its own: the stream stays in error and the
  // test after these two reads catches it.
  const int range = in.ReadU8();
  const std::uint16_t flags = in.ReadU16();
  if (!in.ok()) return;
  dump.Field("selrange", range);
  dump.Hex("flags", flags, 4);
  PString(in, dump, "states");
}

void MenuItems(streams::Stream& in, DumpContext& dump, int depth) {
  // The depth comes from the data, one call for each nested submenu, so without a limit a damaged
  // stream could exhaust the stack.
  if (depth >= ui::kMaxMenuDepth) {
    in.SetError(streams::Status::Corrupt("submenus nested deeper than " +
                                         std::to_string(ui::kMaxMenuDepth) + " levels"));
    return;
  }
  for (;;) {
    // Taken before the mark is read, so that an error names the offset of the mark itself and not
    // of the byte behind it.
    const std::uint64_t at = in.Position();
    const std::uint8_t token = in.ReadU8();
    if (!in.ok() || token == 0) return;
    if (token != 0xFF) {
      in.SetError(streams::Status::Corrupt("menu item mark " + Hex(token, 2) + " at offset " +
                                           std::to_string(at)));
      return;
    }
    const std::string name = in.ReadPString();
    const int command = in.ReadU16();
    const int disabled = in.ReadU8();
    const std::uint16_t key = in.ReadU16();
    const int help = in.ReadU16();
    if (!in.ok()) return;
    std::string attributes = " key " + Hex(key, 4) + " help " + std::to_string(help);
    if (disabled != 0) attributes += " disabled";
    // The empty name must be tested before the command: a separator usually has command 0 too and
    // would otherwise be read as a submenu, taking the items after it as its own.
    if (name.empty()) {
      // A separator stores the fields of an item too; show them only when they say something.
      std::string line = "separator";
      if (command != 0 || key != 0 || help != 0 || disabled != 0) {
        line += "  (stored: command " + std::to_string(command) + attributes + ")";
      }
      dump.Line(line);
    } else if (command == 0) {
      dump.Open("submenu " + QuoteText(name) + attributes);
      // A submenu's items follow at once and end with their own 0 mark, after which this loop goes
      // on with the outer list.
      MenuItems(in, dump, depth + 1);
      // Closed before the status is tested, so the block opened above ends even when the submenu
      // failed.
      dump.Close();
      if (!in.ok()) return;
    } else {
      // Separators and submenus store no parameter, so this read belongs to real items alone.
      const std::string param = in.ReadPString();
      if (!in.ok()) return;
      std::string line =
          "item " + QuoteText(name) + " command " + std::to_string(command) + attributes;
      if (!param.empty()) line += " param " + QuoteText(param);
      dump.Line(line);
    }
  }
}

void MenuView(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  if (in.ok()) MenuItems(in, dump, 0);
}

void StatusLine(streams::Stream& in, DumpContext& dump) {
  (void)ViewFields(in, dump);
  const int defs = in.ReadU16();
  // Status definitions and their items are counted, with no end marks as in menus. Testing the
  // stream in both loops stops a damaged count from running on after a failed read.
  for (int d = 0; d < defs && in.ok(); ++d) {
    const int min = in.ReadU16(), max = in.ReadU16(), items = in.ReadU16();
    if (!in.ok()) return;
    dump.Open("def " + std::to_string(min) + " " + std::to_string(max));
    for (int i = 0; i < items && in.ok(); ++i) {
      const std::string text = in.ReadPString();
      const std::uint16_t key = in.ReadU16();
      const int command = in.ReadU16();
      if (in.ok()) {
        dump.Line("item " + QuoteText(text) + " key " + Hex(key, 4) + " command " +
                  std::to_string(command));
      }
    }
    dump.Close();
  }
}

void ValidatorOptions(streams::Stream& in, DumpContext& dump) {
  const std::uint16_t options = in.ReadU16();
  if (in.ok()) dump.Hex("voptions", options, 4);
}

void FilterChars(streams::Stream& in, DumpContext& dump) {
  const streams::CharSet set = in.ReadCharSet();
  if (!in.ok()) return;
  std::string chars;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end. Walking up
  // the codes also prints the set in code order, so a set of c, a and b shows as "abc".
  for (int c = 0; c < 256; ++c) {
    if (set.Has(static_cast<std::uint8_t>(c))) chars += static_cast<char>(c);
  }
  dump.Text("filter", chars);
}

void FilterValidator(streams::Stream& in, DumpContext& dump) {
  ValidatorOptions(in, dump);
  FilterChars(in, dump);
}

void RangeValidator(streams::Stream& in, DumpContext& dump) {
  FilterValidator(in, dump);
  const std::int32_t min = in.ReadI32(), max = in.ReadI32();
  if (in.ok()) dump.Line("range: " + std::to_string(min) + " " + std::to_string(max));
}

void PictureValidator(streams::Stream& in, DumpContext& dump) {
  ValidatorOptions(in, dump);
  PString(in, dump, "picture");
}

void LookupValidator(streams::Stream& in, DumpContext& dump) {
  ValidatorOptions(in, dump);
  (void)dump.Object(in, "lookup");
}

// A run of sibling nodes and the end mark; only the children nest, so a long list of siblings
// costs no depth.
void OutlineNodes(streams::Stream& in, DumpContext& dump, int depth) {
  constexpr int kMaxNodeDepth = 64;
  if (depth >= kMaxNodeDepth) {
    in.SetError(streams::Status::Corrupt("outline nodes nested deeper than " +
                                         std::to_string(kMaxNodeDepth) + " levels"));
    return;
  }
  for (;;) {
    const std::uint64_t at = in.Position();
    const std::uint8_t mark = in.ReadU8();
    if (!in.ok() || mark == 0) return;
    if (mark != 1) {
      in.SetError(streams::Status::Corrupt("outline node mark " + Hex(mark, 2) + " at offset " +
                                           std::to_string(at)));
      return;
    }
    const int expanded = in.ReadU8();
    const std::string text = in.ReadPString();
    if (!in.ok()) return;
    // The expanded byte shows only when it is 0. A run of children follows the text in the stream
    // even for a leaf, where it is just the 0 mark, so the call below is made without a test.
    dump.Open("node " + QuoteText(text) + (expanded == 0 ? " collapsed" : ""));
    OutlineNodes(in, dump, depth + 1);
    dump.Close();
    if (!in.ok()) return;
  }
}

void Outline(streams::Stream& in, DumpContext& dump) {
  ScrollerFields(in, dump);
  Signed16(in, dump, "focused");
  if (in.ok()) OutlineNodes(in, dump, 0);
}

// A tree without view fields in front: the first byte is already a node mark.
void TopicTree(streams::Stream& in, DumpContext& dump) { OutlineNodes(in, dump, 0); }

struct Layout {
  std::string_view kind;  // the script kind, as program_types.h names bases
  DumpTable::Function function;
};

// The layouts a program type may have, by the name of its base kind.
const DumpTable::Function* LayoutOf(std::string_view kind) {
  // Static, so the pointer returned stays valid after the call. "dialog" is missing here because
  // AddViewDumps handles it itself, needing the type's entry and not just a function.
  static const Layout kLayouts[] = {
      {"view", PlainView},  {"button", Button},    {"inputline", InputLine},   {"listbox", ListBox},
      {"outline", Outline}, {"menubar", MenuView}, {"statusline", StatusLine},
  };
  for (const Layout& layout : kLayouts) {
    if (layout.kind == kind) return &layout.function;
  }
  return nullptr;
}

}  // namespace

streams::Status AddViewDumps(DumpTable& table) {
  struct Entry {
    std::uint16_t id;
    std::string_view name;
    DumpTable::Function function;
  };
  std::vector<Entry> entries = {
      {1, "view", PlainView},
      {2, "frame", PlainView},
      {3, "scroll bar", ScrollBar},
      {4, "scroller", Scroller},
      {5, "list viewer", ListViewer},
      {6, "group", Group},
      {7, "window", Window},
      {10, "dialog", Window},
      {11, "input line", InputLine},
      {12, "button", Button},
      {13, "cluster", ClusterFields},
      {14, "radio buttons", ClusterFields},
      {15, "check boxes", ClusterFields},
      {16, "list box", ListBox},
      {17, "static text", StaticText},
      {18, "label", Label},
      {19, "history", History},
      {20, "param text", ParamText},
      {27, "multi-state check boxes", MultiCheckBoxes},
      {30, "background", Background},
      {31, "desktop", Desktop},
      {40, "menu bar", MenuView},
      {41, "menu box", MenuView},
      {42, "status line", StatusLine},
      {43, "pop-up menu", MenuView},
      {80, "picture validator", PictureValidator},
      {81, "filter validator", FilterValidator},
      {82, "range validator", RangeValidator},
      {83, "string lookup validator", LookupValidator},
      {91, "outline", Outline},
      {7102, "topic tree", TopicTree},
  };
  std::vector<std::string> names;  // the program types' names, kept alive for the entries
  // The entries keep string_views into these strings. Without the reserve, growing the vector
  // would move the strings and leave the earlier views dangling.
  names.reserve(std::size(kProgramViewTypes));
  for (const ProgramViewType& type : kProgramViewTypes) {
    names.push_back(std::string(type.name) + ", stored as " + std::string(type.base));
    if (type.base == "dialog") {
      // `type` refers to an element of kProgramViewTypes, not to a copy made for the loop, so the
      // function can use it after this call has returned.
      entries.push_back({type.id, names.back(), [&type](streams::Stream& in, DumpContext& dump) {
                           ReferencingDialog(in, dump, type);
                         }});
    } else if (const DumpTable::Function* layout = LayoutOf(type.base)) {
      // A base that LayoutOf does not know leaves the type without an entry.
      entries.push_back({type.id, names.back(), *layout});
    }
  }
  // The first id refused ends the work, with the entries before it already in the table.
  for (const Entry& entry : entries) {
    streams::Status status = table.Add(entry.id, entry.name, entry.function);
    if (!status.ok()) return status;
  }
  return streams::Status::Ok();
}

}  // namespace vantres

#include "tools/vantres/decompiler.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/streams/char_set.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/ui/view.h"
#include "tools/vantres/dump.h"
#include "tools/vantres/file_listing.h"
#include "tools/vantres/program_types.h"
#include "tools/vantres/script_compiler.h"
#include "tools/vantres/script_fields.h"
#include "tools/vantres/script_syntax.h"

namespace vantres {

namespace {

// --- The script as a tree ----------------------------------------------------------------------
//
// An object is decoded into nodes first and written out afterwards, so that fields the compiler
// would store by itself can be left out one by one, each time checking that the script still
// gives the same bytes.

// One field of a node: "bounds 0 0 30 8", "command 101".
struct Field {
  std::string text;
  bool optional = false;  // may be left out if the bytes stay the same
  bool left_out = false;
};

struct Node {
  std::string head;  // "dialog type 2301", "item \"~A~\"", "101 \"Подождите...\""
  std::vector<Field> fields;
  std::vector<Node> children;
  // A view block, "head { fields children }"; otherwise the fields follow the head on its line
  // ("item \"~A~\" command 1 key 0x3C00") and the children, if `block`, come in braces after.
  bool view = false;
  bool block = false;
};

// A node that is one line of text: a string of a list, a separator.
Node Line(std::string text) {
  Node node;
  node.head = std::move(text);
  return node;
}

std::string Hex(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(value));
  return buf;
}

std::string Indent(int depth) { return std::string(2 * depth, ' '); }

std::string FieldsText(const Node& node) {
  std::string text;
  for (const Field& field : node.fields) {
    if (!field.left_out) text += " " + field.text;
  }
  return text;
}

void Render(const Node& node, int depth, bool top, std::string* out);

void RenderChildren(const Node& node, int depth, std::string* out) {
  for (const Node& child : node.children) Render(child, depth, false, out);
}

void Render(const Node& node, int depth, bool top, std::string* out) {
  const std::string indent = top ? std::string() : Indent(depth);
  if (!node.view) {
    *out += indent + node.head + FieldsText(node);
    if (node.block) {
      if (node.children.empty()) {
        *out += " { }";
      } else {
        *out += " {\n";
        RenderChildren(node, depth + 1, out);
        *out += Indent(depth) + "}";
      }
    }
    *out += "\n";
    return;
  }
  // A view of a group on one line when it is short; the object of a file a field per line.
  const std::string fields = FieldsText(node);
  if (!top && node.children.empty() && indent.size() + node.head.size() + fields.size() <= 96) {
    *out += indent + node.head + " {" + fields + " }\n";
    return;
  }
  *out += indent + node.head + " {\n";
  for (const Field& field : node.fields) {
    if (!field.left_out) *out += Indent(depth + 1) + field.text + "\n";
  }
  RenderChildren(node, depth + 1, out);
  *out += Indent(depth) + "}\n";
}

std::string RenderTop(const Node& node) {
  std::string text;
  Render(node, 0, true, &text);
  return text;
}

// --- Reading the stored fields -----------------------------------------------------------------

// Why the readable form cannot be written; the decoders stop at the first.
class [[nodiscard]] Outcome {
 public:
  static Outcome Ok() { return Outcome(); }
  static Outcome No(std::string why) { return Outcome(std::move(why)); }
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  Outcome() = default;
  explicit Outcome(std::string why) : why_(std::move(why)) {}
  std::string why_;
};

#define VANTRES_TRY(expression)          \
  do {                                   \
    Outcome outcome_ = (expression);     \
    if (!outcome_.ok()) return outcome_; \
  } while (false)

Outcome Read(const streams::Stream& in) {
  return in.ok() ? Outcome::Ok() : Outcome::No("the record ends early");
}

// A reference of a subview to a sibling, or of a group to a subview: the k-th subview in stream
// order, 0 for none. Written once the group knows the names.
struct Reference {
  Node* node;
  std::size_t field;  // the field of node whose text gets the name
  std::string word;   // "link", "vscrollbar", ...
  int k;
};

// The references of the group being read, and whether there is one.
struct GroupContext {
  std::vector<Reference> references;
};

// Reads a peer reference into a field of `node`: nothing for none, else a placeholder that the
// group fills with the name. Outside a group (a lone view), only none can be written.
Outcome PeerField(streams::Stream& in, std::string_view word, GroupContext* group, Node* node) {
  const int k = in.ReadU16();
  VANTRES_TRY(Read(in));
  if (k == 0) return Outcome::Ok();
  if (group == nullptr) {
    return Outcome::No(std::string(word) + " [" + std::to_string(k) +
                       "] of a view that stands alone (a script writes none there)");
  }
  node->fields.push_back({std::string(word), false});
  group->references.push_back({node, node->fields.size() - 1, std::string(word), k});
  return Outcome::Ok();
}

// The 22 bytes every view begins with. Returns the options word through *options.
Outcome ViewFields(streams::Stream& in, bool bounds_optional, Node* node,
                   std::uint16_t* options = nullptr) {
  const int x = in.ReadI16(), y = in.ReadI16();
  const int w = in.ReadI16(), h = in.ReadI16();
  const int cx = in.ReadI16(), cy = in.ReadI16();
  const std::uint8_t grow = in.ReadU8(), drag = in.ReadU8();
  const std::uint16_t help = in.ReadU16(), state = in.ReadU16();
  const std::uint16_t stored_options = in.ReadU16(), events = in.ReadU16();
  VANTRES_TRY(Read(in));
  if (w < 0 || h < 0) return Outcome::No("a view of negative size");
  if (options != nullptr) *options = stored_options;
  const auto add = [node](std::string text, bool optional = true) {
    node->fields.push_back({std::move(text), optional});
  };
  add("bounds " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + w) + " " +
          std::to_string(y + h),
      bounds_optional);
  add("cursor " + std::to_string(cx) + " " + std::to_string(cy));
  add("growmode " + Hex(grow, 2));
  add("dragmode " + Hex(drag, 2));
  add("helpctx " + std::to_string(help));
  add("state " + Hex(state, 4));
  add("options " + Hex(stored_options, 4));
  add("eventmask " + Hex(events, 4));
  return Outcome::Ok();
}

void Number(Node* node, std::string_view word, std::int64_t value, bool optional = true) {
  node->fields.push_back({std::string(word) + " " + std::to_string(value), optional});
}

// The kind word a record of type `id` is written with, for a framework type or a program type
// stored as `base`: "listbox" or "listbox type 2303".
std::string Head(std::uint16_t id, std::string_view base) {
  const std::string_view framework = FrameworkKindOf(id);
  if (framework == base) return std::string(base);
  return std::string(base) + " type " + std::to_string(id);
}

// The script kind a record of type `id` is stored as, or "" when none is.
std::string_view KindOf(std::uint16_t id) {
  const std::string_view framework = FrameworkKindOf(id);
  if (!framework.empty()) return framework;
  const ProgramViewType* type = FindProgramViewType(id);
  return type != nullptr ? type->base : std::string_view();
}

// The fields of a string collection after its type id, as a script writes them: "limit 4 delta 2
// { \"a\" \"b\" }". `default_delta` is what the reader of the script stores when it gives none.
Outcome StringItems(streams::Stream& in, int default_delta, std::string* options,
                    std::vector<std::string>* items) {
  const int count = in.ReadI16(), limit = in.ReadI16(), delta = in.ReadI16();
  VANTRES_TRY(Read(in));
  if (count < 0) return Outcome::No("a collection count below 0");
  for (int i = 0; i < count; ++i) {
    items->push_back(in.ReadPString());
    VANTRES_TRY(Read(in));
  }
  const int duplicates = in.ReadU8();
  VANTRES_TRY(Read(in));
  if (limit != count) *options += " limit " + std::to_string(limit);
  if (delta != default_delta) *options += " delta " + std::to_string(delta);
  if (duplicates != 0) *options += " duplicates " + std::to_string(duplicates);
  return Outcome::Ok();
}

// The same as one field: `word` and a block of strings on one line.
Outcome StringItemsField(streams::Stream& in, std::string_view word, int default_delta,
                         Node* node) {
  std::string options;
  std::vector<std::string> items;
  VANTRES_TRY(StringItems(in, default_delta, &options, &items));
  std::string text = std::string(word) + options + " {";
  for (const std::string& item : items) text += " " + QuoteText(item);
  node->fields.push_back({text + " }", false});
  return Outcome::Ok();
}

// --- Views --------------------------------------------------------------------------------------

using SubviewDecoder = Outcome (*)(streams::Stream& in, std::uint16_t id, GroupContext* group,
                                   Node* node);

Outcome PlainView(streams::Stream& in, std::uint16_t, GroupContext*, Node* node) {
  return ViewFields(in, false, node);
}

Outcome Button(streams::Stream& in, std::uint16_t, GroupContext*, Node* node) {
  VANTRES_TRY(ViewFields(in, false, node));
  const std::string title = in.ReadPString();
  const int command = in.ReadU16();
  const std::uint8_t flags = in.ReadU8();
  (void)in.ReadU8();  // "is default" follows from the flags, as the button sets it
  VANTRES_TRY(Read(in));
  node->fields.push_back({"title " + QuoteText(title), true});
  Number(node, "command", command);
  // The flags by their words where each has one (default 1, left-justified 2, broadcast 4,
  // grab focus 8).
  if ((flags & ~0x0F) != 0) {
    node->fields.push_back({"flags " + Hex(flags, 2), false});
    return Outcome::Ok();
  }
  const char* words[] = {"default", "leftjust", "broadcast", "grabfocus"};
  for (int bit = 0; bit < 4; ++bit) {
    if ((flags & (1 << bit)) != 0) node->fields.push_back({words[bit], false});
  }
  return Outcome::Ok();
}

Outcome Text(streams::Stream& in, std::uint16_t id, GroupContext* group, Node* node) {
  VANTRES_TRY(ViewFields(in, false, node));
  const std::string text = in.ReadPString();
  VANTRES_TRY(Read(in));
  node->fields.push_back({"text " + QuoteText(text), true});
  const std::string_view kind = KindOf(id);
  if (kind == "paramtext") {
    const int params = in.ReadI16();
    VANTRES_TRY(Read(in));
    Number(node, "params", params);
  } else if (kind == "label") {
    VANTRES_TRY(PeerField(in, "link", group, node));
  }
  return Outcome::Ok();
}

Outcome Validator(streams::Stream& in, Node* node) {
  const std::uint16_t id = in.ReadU16();
  VANTRES_TRY(Read(in));
  if (id == 0) return Outcome::Ok();
  if (id < 80 || id > 83) {
    return Outcome::No("a validator of type " + std::to_string(id) + ", which no script writes");
  }
  const std::uint16_t options = in.ReadU16();
  VANTRES_TRY(Read(in));
  if (id == 80) {
    const std::string picture = in.ReadPString();
    VANTRES_TRY(Read(in));
    node->fields.push_back({"picture " + QuoteText(picture), false});
    if ((options & 0x0001) != 0) node->fields.push_back({"autofill", false});
  } else if (id == 83) {
    const std::uint16_t list = in.ReadU16();
    VANTRES_TRY(Read(in));
    if (list != 51) {
      return Outcome::No("a lookup validator whose list is of type " + std::to_string(list) +
                         ", not a string collection");
    }
    VANTRES_TRY(StringItemsField(in, "lookup", 8, node));
  } else {
    const streams::CharSet set = in.ReadCharSet();
    VANTRES_TRY(Read(in));
    if (id == 81) {
      std::string chars;
      for (int c = 0; c < 256; ++c) {
        if (set.Has(static_cast<std::uint8_t>(c))) chars += static_cast<char>(c);
      }
      node->fields.push_back({"filter " + QuoteText(chars), false});
    } else {
      // The characters of a range follow from its limits, as the validator sets them.
      const std::int32_t min = in.ReadI32(), max = in.ReadI32();
      VANTRES_TRY(Read(in));
      node->fields.push_back({"range " + std::to_string(min) + " " + std::to_string(max), false});
    }
  }
  node->fields.push_back({"voptions " + Hex(options, 4), true});
  return Outcome::Ok();
}

Outcome InputLine(streams::Stream& in, std::uint16_t, GroupContext*, Node* node) {
  std::uint16_t options = 0;
  VANTRES_TRY(ViewFields(in, false, node, &options));
  const int max_length = in.ReadI16(), cur_pos = in.ReadI16(), first_pos = in.ReadI16();
  const int sel_start = in.ReadI16(), sel_end = in.ReadI16();
  const std::string text = in.ReadPString();
  VANTRES_TRY(Read(in));
  Number(node, "maxlen", max_length, false);
  node->fields.push_back({"text " + QuoteText(text), true});
  Number(node, "curpos", cur_pos);
  Number(node, "firstpos", first_pos);
  Number(node, "selstart", sel_start);
  Number(node, "selend", sel_end);
  if ((options & ui::kOfVersion20) != 0) VANTRES_TRY(Validator(in, node));
  return Outcome::Ok();
}

Outcome Cluster(streams::Stream& in, std::uint16_t id, GroupContext*, Node* node) {
  std::uint16_t options = 0;
  VANTRES_TRY(ViewFields(in, false, node, &options));
  if ((options & ui::kOfVersion20) != 0) {
    const std::uint32_t value = in.ReadU32();
    const int sel = in.ReadI16();
    const std::uint32_t enable = in.ReadU32();
    VANTRES_TRY(Read(in));
    node->fields.push_back({"value " + std::to_string(value), true});
    Number(node, "sel", sel);
    node->fields.push_back({"enable " + Hex(enable, 8), true});
  } else {
    const int value = in.ReadU16();
    const int sel = in.ReadI16();
    VANTRES_TRY(Read(in));
    Number(node, "value", value);
    Number(node, "sel", sel);
  }
  VANTRES_TRY(StringItemsField(in, "items", 0, node));
  if (KindOf(id) == "multicheckboxes") {
    const int range = in.ReadU8();
    const std::uint16_t flags = in.ReadU16();
    const std::string states = in.ReadPString();
    VANTRES_TRY(Read(in));
    node->fields.push_back({"states " + QuoteText(states), false});
    Number(node, "selrange", range);
    node->fields.push_back({"flags " + Hex(flags, 4), true});
  }
  return Outcome::Ok();
}

Outcome ScrollBar(streams::Stream& in, std::uint16_t, GroupContext*, Node* node) {
  VANTRES_TRY(ViewFields(in, false, node));
  for (const char* word : {"value", "min", "max", "pgstep", "arstep"}) {
    const int value = in.ReadI16();
    VANTRES_TRY(Read(in));
    Number(node, word, value);
  }
  (void)in.ReadBytes(5);  // the characters follow from the bar's direction
  return Read(in);
}

Outcome Point(streams::Stream& in, std::string_view word, Node* node) {
  const int x = in.ReadI16(), y = in.ReadI16();
  VANTRES_TRY(Read(in));
  node->fields.push_back(
      {std::string(word) + " " + std::to_string(x) + " " + std::to_string(y), true});
  return Outcome::Ok();
}

Outcome ScrollerFields(streams::Stream& in, GroupContext* group, Node* node, bool limit) {
  VANTRES_TRY(ViewFields(in, false, node));
  VANTRES_TRY(PeerField(in, "hscrollbar", group, node));
  VANTRES_TRY(PeerField(in, "vscrollbar", group, node));
  VANTRES_TRY(Point(in, "delta", node));
  if (limit) return Point(in, "limit", node);
  (void)in.ReadI16(), (void)in.ReadI16();  // an outline works its limit out from the tree
  return Read(in);
}

Outcome Scroller(streams::Stream& in, std::uint16_t, GroupContext* group, Node* node) {
  return ScrollerFields(in, group, node, true);
}

Outcome List(streams::Stream& in, std::uint16_t id, GroupContext* group, Node* node) {
  VANTRES_TRY(ViewFields(in, false, node));
  const bool box = KindOf(id) == "listbox";
  const std::size_t before = node->fields.size();
  VANTRES_TRY(PeerField(in, "hscrollbar", group, node));
  if (box && node->fields.size() != before) {
    return Outcome::No(
        "a list box with a horizontal scroll bar (a script builds a list box with "
        "a vertical one only)");
  }
  VANTRES_TRY(PeerField(in, "vscrollbar", group, node));
  for (const char* word : {"columns", "top", "focused", "range"}) {
    const int value = in.ReadI16();
    VANTRES_TRY(Read(in));
    Number(node, word, value);
  }
  if (!box) return Outcome::Ok();
  const std::uint16_t list = in.ReadU16();
  VANTRES_TRY(Read(in));
  if (list == 0) return Outcome::Ok();
  if (list != 51) {
    return Outcome::No("a list box whose list is of type " + std::to_string(list) +
                       ", not a string collection");
  }
  return StringItemsField(in, "items", 8, node);
}

Outcome History(streams::Stream& in, std::uint16_t, GroupContext* group, Node* node) {
  VANTRES_TRY(ViewFields(in, false, node));
  VANTRES_TRY(PeerField(in, "link", group, node));
  const int id = in.ReadU16();
  VANTRES_TRY(Read(in));
  Number(node, "id", id);
  return Outcome::Ok();
}

// The nodes of an outline or a tree: siblings in a row, children nested.
Outcome OutlineNodes(streams::Stream& in, int depth, std::vector<Node>* nodes) {
  if (depth > 64) return Outcome::No("outline nodes nested too deeply");
  for (;;) {
    const std::uint8_t mark = in.ReadU8();
    VANTRES_TRY(Read(in));
    if (mark == 0) return Outcome::Ok();
    if (mark != 1) return Outcome::No("an outline node mark " + Hex(mark, 2));
    const int expanded = in.ReadU8();
    const std::string text = in.ReadPString();
    VANTRES_TRY(Read(in));
    Node node;
    node.head = "node " + QuoteText(text);
    if (expanded == 0) node.fields.push_back({"collapsed", false});
    VANTRES_TRY(OutlineNodes(in, depth + 1, &node.children));
    node.block = !node.children.empty();
    nodes->push_back(std::move(node));
  }
}

Outcome Outline(streams::Stream& in, std::uint16_t, GroupContext* group, Node* node) {
  VANTRES_TRY(ScrollerFields(in, group, node, false));
  const int focused = in.ReadI16();
  VANTRES_TRY(Read(in));
  Number(node, "focused", focused);
  // The nodes are fields of the outline's block, one per line.
  std::vector<Node> nodes;
  VANTRES_TRY(OutlineNodes(in, 0, &nodes));
  node->children = std::move(nodes);
  return Outcome::Ok();
}

struct SubviewKindDecoder {
  std::string_view kind;
  SubviewDecoder decode;
};

constexpr SubviewKindDecoder kSubviewDecoders[] = {
    {"view", PlainView},          {"button", Button},        {"statictext", Text},
    {"paramtext", Text},          {"label", Text},           {"inputline", InputLine},
    {"cluster", Cluster},         {"radiobuttons", Cluster}, {"checkboxes", Cluster},
    {"multicheckboxes", Cluster}, {"scrollbar", ScrollBar},  {"scroller", Scroller},
    {"history", History},         {"listviewer", List},      {"listbox", List},
    {"outline", Outline},
};

SubviewDecoder FindSubviewDecoder(std::string_view kind) {
  for (const SubviewKindDecoder& decoder : kSubviewDecoders) {
    if (decoder.kind == kind) return decoder.decode;
  }
  return nullptr;
}

// One subview (or a lone view) of type `id`, its type id read already.
Outcome Subview(streams::Stream& in, std::uint16_t id, GroupContext* group, Node* node) {
  const std::string_view kind = KindOf(id);
  const SubviewDecoder decode = FindSubviewDecoder(kind);
  if (decode == nullptr) {
    return Outcome::No("a subview of type " + std::to_string(id) + ", which no script writes");
  }
  node->view = true;
  node->head = Head(id, kind);
  return decode(in, id, group, node);
}

// --- Dialogs and windows ------------------------------------------------------------------------

Outcome Window(streams::Stream& in, std::uint16_t id, Node* node) {
  const std::string_view kind = KindOf(id);
  node->view = true;
  node->head = Head(id, kind);
  VANTRES_TRY(ViewFields(in, false, node));
  const std::string bounds = node->fields[0].text.substr(std::string_view("bounds ").size());
  const int count = in.ReadU16();
  VANTRES_TRY(Read(in));
  if (count < 1) return Outcome::No("a window without its frame");
  // Stream order runs front to back: the last subview is the frame the window makes itself,
  // the others were inserted in the reverse order, which is the order a script lists them in.
  std::vector<Node> subviews(count - 1);
  GroupContext group;
  for (int k = 1; k <= count; ++k) {
    const std::uint16_t type = in.ReadU16();
    VANTRES_TRY(Read(in));
    if (k == count) {
      if (type != 2) return Outcome::No("a window whose last subview is no frame");
      Node frame;  // its fields follow from the window's bounds, as the window sets them
      VANTRES_TRY(ViewFields(in, false, &frame));
      continue;
    }
    VANTRES_TRY(Subview(in, type, &group, &subviews[count - 1 - k]));
  }
  const int current = in.ReadU16();
  const std::uint8_t flags = in.ReadU8();
  const int ax = in.ReadI16(), ay = in.ReadI16(), bx = in.ReadI16(), by = in.ReadI16();
  const int number = in.ReadI16(), palette = in.ReadI16();
  const int frame = in.ReadU16();
  const std::string title = in.ReadPString();
  VANTRES_TRY(Read(in));
  if (frame != count) return Outcome::No("a window whose frame reference is not its frame");
  if (std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(bx) + " " +
          std::to_string(by) !=
      bounds) {
    return Outcome::No("a zoom rectangle other than the bounds (a script's window zooms to them)");
  }
  const ProgramViewType* program = FindProgramViewType(id);
  std::vector<int> extra;
  for (int i = 0; program != nullptr && i < program->references; ++i) {
    extra.push_back(in.ReadU16());
    VANTRES_TRY(Read(in));
  }

  // Names for the subviews something refers to: the kind and the place in the script.
  std::map<int, std::string> names;
  const auto name_of = [&](int k, std::string* name) {
    if (k == 0) {
      *name = "none";
      return Outcome::Ok();
    }
    if (k >= count) return Outcome::No("a reference to the window's frame");
    auto [it, fresh] = names.emplace(k, "");
    if (fresh) {
      Node& target = subviews[count - 1 - k];
      const std::string base = target.head.substr(0, target.head.find(' '));
      it->second = base + std::to_string(count - k);
      target.fields.insert(target.fields.begin(), Field{"name " + it->second, false});
      // The references into the target's fields moved one place along.
      for (Reference& reference : group.references) {
        if (reference.node == &target) ++reference.field;
      }
    }
    *name = it->second;
    return Outcome::Ok();
  };
  for (const Reference& reference : group.references) {
    std::string name;
    VANTRES_TRY(name_of(reference.k, &name));
  }
  for (const Reference& reference : group.references) {
    reference.node->fields[reference.field].text = reference.word + " " + names[reference.k];
  }
  std::string current_name;
  VANTRES_TRY(name_of(current, &current_name));
  std::string extra_text = "extra {";
  for (const int k : extra) {
    std::string name;
    VANTRES_TRY(name_of(k, &name));
    extra_text += " " + name;
  }
  node->fields.push_back({"title " + QuoteText(title), true});
  node->fields.push_back({"flags " + Hex(flags, 2), true});
  Number(node, "number", number);
  Number(node, "palette", palette);
  node->fields.push_back({"current " + current_name, true});
  if (!extra.empty()) node->fields.push_back({extra_text + " }", false});
  node->children = std::move(subviews);
  return Outcome::Ok();
}

// --- Menus and status lines ---------------------------------------------------------------------

Outcome MenuItems(streams::Stream& in, int depth, std::vector<Node>* items) {
  if (depth >= 16) return Outcome::No("submenus nested too deeply");
  for (;;) {
    const std::uint8_t token = in.ReadU8();
    VANTRES_TRY(Read(in));
    if (token == 0) return Outcome::Ok();
    if (token != 0xFF) return Outcome::No("a menu item mark " + Hex(token, 2));
    const std::string name = in.ReadPString();
    const int command = in.ReadU16();
    const int disabled = in.ReadU8();
    const std::uint16_t key = in.ReadU16();
    const int help = in.ReadU16();
    VANTRES_TRY(Read(in));
    Node item;
    if (name.empty()) {
      if (command != 0 || disabled != 0 || key != 0 || help != 0) {
        return Outcome::No("a separator that stores a command, key, help or disabled mark");
      }
      item.head = "separator";
      items->push_back(std::move(item));
      continue;
    }
    if (disabled > 1) return Outcome::No("a menu item disabled mark " + std::to_string(disabled));
    const bool submenu = command == 0;
    item.head = (submenu ? "submenu " : "item ") + QuoteText(name);
    if (!submenu) Number(&item, "command", command, false);
    if (key != 0) item.fields.push_back({"key " + Hex(key, 4), false});
    if (help != 0) Number(&item, "help", help, false);
    if (submenu) {
      item.block = true;
      VANTRES_TRY(MenuItems(in, depth + 1, &item.children));
    } else {
      const std::string param = in.ReadPString();
      VANTRES_TRY(Read(in));
      if (!param.empty()) item.fields.push_back({"param " + QuoteText(param), false});
    }
    if (disabled != 0) item.fields.push_back({"disabled", false});
    items->push_back(std::move(item));
  }
}

Outcome Menu(streams::Stream& in, std::uint16_t id, Node* node) {
  node->view = true;
  node->head = Head(id, KindOf(id));
  VANTRES_TRY(ViewFields(in, true, node));
  return MenuItems(in, 0, &node->children);
}

Outcome StatusLine(streams::Stream& in, std::uint16_t id, Node* node) {
  node->view = true;
  node->head = Head(id, KindOf(id));
  VANTRES_TRY(ViewFields(in, true, node));
  const int defs = in.ReadU16();
  VANTRES_TRY(Read(in));
  for (int d = 0; d < defs; ++d) {
    const int min = in.ReadU16(), max = in.ReadU16(), count = in.ReadU16();
    VANTRES_TRY(Read(in));
    Node def;
    def.head = "def " + std::to_string(min) + " " + std::to_string(max);
    def.block = true;
    for (int i = 0; i < count; ++i) {
      const std::string text = in.ReadPString();
      const std::uint16_t key = in.ReadU16();
      const int command = in.ReadU16();
      VANTRES_TRY(Read(in));
      Node item;
      item.head = "item " + QuoteText(text);
      item.fields.push_back({"key " + Hex(key, 4), false});
      Number(&item, "command", command, false);
      def.children.push_back(std::move(item));
    }
    node->children.push_back(std::move(def));
  }
  return Outcome::Ok();
}

// --- Collections --------------------------------------------------------------------------------

Outcome StringCollection(streams::Stream& in, Node* node) {
  node->head = "stringcollection";
  node->block = true;
  std::string options;
  std::vector<std::string> items;
  VANTRES_TRY(StringItems(in, 8, &options, &items));
  if (!options.empty()) node->fields.push_back({options.substr(1), false});
  for (const std::string& item : items) node->children.push_back(Line(QuoteText(item)));
  return Outcome::Ok();
}

Outcome StringList(streams::Stream& in, Node* node) {
  node->head = "stringlist";
  node->block = true;
  const std::uint16_t block_size = in.ReadU16();
  const std::string block = in.ReadBytes(block_size);
  const int records = in.ReadU16();
  VANTRES_TRY(Read(in));
  for (int r = 0; r < records; ++r) {
    const int key = in.ReadU16(), count = in.ReadU16(), offset = in.ReadU16();
    VANTRES_TRY(Read(in));
    streams::MemoryStream strings(streams::Borrowed{block});
    if (offset > block_size) return Outcome::No("an index record past the block");
    strings.Seek(offset);
    for (int i = 0; i < count; ++i) {
      const std::string text = strings.ReadPString();
      if (!strings.ok()) return Outcome::No("a string past the block");
      node->children.push_back(Line(std::to_string(key + i) + " " + QuoteText(text)));
    }
  }
  return Outcome::Ok();
}

// The readable form of a record, with every field it stores.
Outcome Decode(std::string_view record, Node* node) {
  streams::MemoryStream in(streams::Borrowed{record});
  const std::uint16_t id = in.ReadU16();
  VANTRES_TRY(Read(in));
  Outcome outcome = Outcome::Ok();
  const std::string_view kind = KindOf(id);
  if (id == 51) {
    outcome = StringCollection(in, node);
  } else if (id == 52) {
    outcome = StringList(in, node);
  } else if (kind == "dialog" || kind == "window") {
    outcome = Window(in, id, node);
  } else if (kind == "menubar" || kind == "menubox" || kind == "popupmenu") {
    outcome = Menu(in, id, node);
  } else if (kind == "statusline") {
    outcome = StatusLine(in, id, node);
  } else if (FindSubviewDecoder(kind) != nullptr) {
    outcome = Subview(in, id, nullptr, node);
  } else {
    return Outcome::No("no script kind stores type " + std::to_string(id));
  }
  if (!outcome.ok()) return outcome;
  if (in.Position() != record.size()) {
    return Outcome::No(std::to_string(record.size() - in.Position()) +
                       " bytes after the object's fields");
  }
  return Outcome::Ok();
}

// --- Checking against the bytes -----------------------------------------------------------------

// The dump of a record, line by line, to say where two records differ.
std::vector<std::string> DumpLines(std::string_view record) {
  std::ostringstream text;
  streams::MemoryStream in(streams::Borrowed{record});
  (void)DumpRecord(in, record.size(), "", DumpTable::Default(), text);
  std::vector<std::string> lines;
  std::istringstream split(text.str());
  for (std::string line; std::getline(split, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    lines.push_back(start == std::string::npos ? std::string() : line.substr(start));
  }
  return lines;
}

enum class Match { kSame, kOther, kRefused };

// Compiles `text` (what follows "collection ") into *bytes and compares them with `record`;
// *why says how they differ, or why the compiler refused the text.
Match Compare(const std::string& text, std::string_view record, std::string* bytes,
              std::string* why) {
  CompiledScript compiled;
  const ScriptStatus status =
      CompileScript("collection " + text, ScriptKinds::Default(), &compiled);
  if (!status.ok()) {
    *why = "the compiler refuses its readable form: " + status.message();
    return Match::kRefused;
  }
  const streams::Status written = CompiledFileBytes(compiled, bytes);
  if (!written.ok()) {
    *why = "its readable form does not store: " + written.ToString();
    return Match::kRefused;
  }
  if (*bytes == record) return Match::kSame;
  const std::vector<std::string> want = DumpLines(record), got = DumpLines(*bytes);
  const auto differ = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  if (differ.first != want.end() && differ.second != got.end()) {
    *why = "its readable form stores \"" + *differ.second + "\" where the record holds \"" +
           *differ.first + "\"";
  } else {
    *why = "its readable form stores other bytes";
  }
  return Match::kOther;
}

void CollectOptional(Node& node, std::vector<Field*>* fields) {
  for (Field& field : node.fields) {
    if (field.optional) fields->push_back(&field);
  }
  for (Node& child : node.children) CollectOptional(child, fields);
}

// Leaves out what the compiler stores by itself: everything at once when that keeps the bytes,
// else view by view, else field by field. `bytes` is what the whole script compiles to.
void LeaveOutDefaults(Node& top, std::string_view bytes) {
  std::string again, why;
  std::vector<Field*> all;
  CollectOptional(top, &all);
  const auto try_leaving_out = [&](const std::vector<Field*>& fields) {
    for (Field* field : fields) field->left_out = true;
    if (Compare(RenderTop(top), bytes, &again, &why) == Match::kSame) return true;
    for (Field* field : fields) field->left_out = false;
    return false;
  };
  if (all.empty() || try_leaving_out(all)) return;
  std::vector<Node*> nodes = {&top};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (Node& child : nodes[i]->children) nodes.push_back(&child);
  }
  for (Node* node : nodes) {
    std::vector<Field*> own;
    for (Field& field : node->fields) {
      if (field.optional) own.push_back(&field);
    }
    if (own.empty() || try_leaving_out(own)) continue;
    for (Field* field : own) (void)try_leaving_out({field});
  }
}

std::string RawText(std::string_view record) {
  std::string text = "raw {\n";
  for (std::size_t at = 0; at < record.size(); at += 32) {
    std::string line;
    for (std::size_t i = at; i < record.size() && i < at + 32; ++i) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(record[i]));
      if (i > at && (i - at) % 2 == 0) line += ' ';
      line += buf;
    }
    text += "  \"" + line + "\"\n";
  }
  return text + "}\n";
}

// A null stream for a dump that is read for its verdict only.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

}  // namespace

streams::Status CheckRecord(std::string_view record) {
  NullBuffer buffer;
  std::ostream nowhere(&buffer);
  streams::MemoryStream in(streams::Borrowed{record});
  return DumpRecord(in, record.size(), "", DumpTable::Default(), nowhere);
}

DecompiledObject DecompileRecord(std::string_view record, Fidelity fidelity) {
  DecompiledObject out;
  Node top;
  const Outcome decoded = Decode(record, &top);
  std::string why = decoded.why();
  if (decoded.ok()) {
    std::string bytes;
    const Match match = Compare(RenderTop(top), record, &bytes, &why);
    if (match == Match::kSame || (match == Match::kOther && fidelity == Fidelity::kReadable)) {
      LeaveOutDefaults(top, bytes);
      out.text = RenderTop(top);
      if (match == Match::kOther) out.differs = why;
      return out;
    }
  }
  out.text = RawText(record);
  out.why_raw = why;
  return out;
}

namespace {

// What a type id is called in notes: "list viewer (type 5)".
std::string TypeName(std::string_view record) {
  const std::uint16_t id = static_cast<std::uint16_t>(static_cast<std::uint8_t>(record[0]) |
                                                      static_cast<std::uint8_t>(record[1]) << 8);
  const DumpTable::Entry* entry = DumpTable::Default().Find(id);
  return (entry != nullptr ? entry->name + " " : std::string()) + "(type " + std::to_string(id) +
         ")";
}

// The statement of one object, with a comment above it when it is kept as bytes or compiles to
// other bytes.
std::string Statement(const std::string& start, std::string_view record, std::string_view what,
                      Fidelity fidelity, std::vector<std::string>* notes) {
  const DecompiledObject object = DecompileRecord(record, fidelity);
  std::string reason;
  if (!object.why_raw.empty()) reason = TypeName(record) + " kept as bytes: " + object.why_raw;
  if (!object.differs.empty()) {
    reason = TypeName(record) + " written readable, but " + object.differs;
  }
  if (reason.empty()) return start + object.text;
  notes->push_back(std::string(what) + ": " + reason);
  return "# " + reason + "\n" + start + object.text;
}

// Why a resource file would not come back byte for byte from a script that holds all of its
// resources in the order of their bytes; empty when it would.
std::string LayoutDifference(streams::ResourceFile& file, const std::string& script,
                             const std::string& bytes) {
  CompiledScript compiled;
  std::string again;
  if (!CompileScript(script, ScriptKinds::Default(), &compiled).ok() ||
      !CompiledFileBytes(compiled, &again).ok()) {
    return "the script does not compile again";  // not expected: every object was checked
  }
  if (again == bytes) return {};
  std::vector<std::string> reasons;
  const std::uint64_t base = file.base_position();
  if (base != 0) {
    reasons.push_back(std::to_string(base) + " bytes before the resource image are left out");
  }
  std::uint64_t records = 0;
  for (const streams::ResourceEntry& entry : file.Keys()) records += entry.size;
  streams::MemoryStream image(streams::Borrowed{std::string_view(bytes).substr(base)});
  image.Seek(8);
  const std::uint32_t index_offset = image.ReadU32();
  if (image.ok() && index_offset > 12 + records) {
    reasons.push_back(std::to_string(index_offset - 12 - records) +
                      " bytes that no index entry points at (replaced resources) are left out");
  }
  if (reasons.empty()) reasons.push_back("the index is stored with another capacity or order");
  std::string text = "compiling the script gives the same resources in a file of other bytes: ";
  for (std::size_t i = 0; i < reasons.size(); ++i) text += (i == 0 ? "" : "; ") + reasons[i];
  return text;
}

}  // namespace

streams::Status DecompileFile(const std::string& path, const std::string* key, Fidelity fidelity,
                              DecompiledFile* out) {
  *out = DecompiledFile();
  StoredFile file;
  streams::Status status = OpenStoredFile(path, key, &file);
  if (!status.ok()) return status;
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  out->script = "# " + name + " as a script: vantres compile SCRIPT -o " + name + "\n";
  if (file.resources == nullptr) {
    status = CheckRecord(file.object);
    if (!status.ok()) return status;
    out->script +=
        Statement("collection ", file.object, "the collection file", fidelity, &out->notes);
    return streams::Status::Ok();
  }
  std::vector<streams::ResourceEntry> entries = file.resources->Keys();
  if (!file.resources->status().ok()) return file.resources->status();
  if (key != nullptr) {
    std::erase_if(entries, [key](const streams::ResourceEntry& e) { return e.key != *key; });
    if (entries.empty()) {
      return streams::Status::NotFound("no " + ResourceName(*key) + " in the file");
    }
  }
  // In the order of their bytes, as the compiler stores them in script order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.position < b.position; });
  for (const streams::ResourceEntry& entry : entries) {
    std::string record;
    status = file.resources->ReadRaw(entry.key, &record);
    if (status.ok()) status = CheckRecord(record);
    if (!status.ok()) {
      return streams::Status::Corrupt(ResourceName(entry.key) + ": " + status.ToString());
    }
    out->script += "\n" + Statement("resource " + QuoteText(entry.key) + " ", record,
                                    ResourceName(entry.key), fidelity, &out->notes);
  }
  if (key == nullptr) {
    std::string bytes;
    {
      streams::FileStream in(path, streams::FileMode::kRead);
      bytes = in.ReadBytes(static_cast<std::size_t>(in.Size()));
      if (!in.ok()) return in.status();
    }
    const std::string difference = LayoutDifference(*file.resources, out->script, bytes);
    if (!difference.empty()) out->notes.push_back(difference);
  }
  return streams::Status::Ok();
}

}  // namespace vantres

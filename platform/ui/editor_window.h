// The editor window: a window whose interior is an editor, with a vertical scroll bar on the
// right frame line and, on the bottom one, the indicator and a horizontal scroll bar.
//
// Its title is the file name it was given; a window without one is "Untitled", and the window
// whose editor is the clipboard is "Clipboard". Closing the clipboard's window only hides it, so
// the clipboard lives as long as the program.
//
// The clipboard window of a program, as the program builds it:
//
//   auto window = std::make_unique<ui::EditorWindow>(desktop->GetExtent(), "", ui::kWnNoNumber);
//   window->Hide();
//   ui::Editor::SetClipboard(window->editor());
//   window->editor()->SetCanUndo(false);
//   program.InsertWindow(std::move(window));
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/editor.h"
#include "platform/ui/window.h"

namespace ui {

class EditorWindow : public Window {
 public:
  static constexpr std::uint16_t kTypeId = 74;
  // Room on the bottom line for the indicator and a horizontal bar; smaller bounds are grown.
  static constexpr Point kMinSize{24, 6};

  // file_name is code page 866; buffer_size as for Editor.
  EditorWindow(const Rect& bounds, std::string file_name, std::int16_t number,
               std::size_t buffer_size = Editor::kMaxBufferSize);
  static std::unique_ptr<EditorWindow> Load(streams::Stream& stream);

  // The editor, a subview; null only for a loaded window whose record had none.
  Editor* editor() const { return editor_; }
  const std::string& file_name() const { return title(); }

  std::string GetTitle(int max_size) const override;
  void Close() override;
  void SizeLimits(Point& min, Point& max) override;

  // Window fields, then the editor's subview reference (2). *Inferred layout.*
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  explicit EditorWindow(StreamLoadTag tag) : Window(tag) {}

  Editor* editor_ = nullptr;  // a subview
};

// Registers editor 70, memo 71, indicator 73 and editor window 74. Stops at the first id already
// registered and returns its DuplicateType status.
[[nodiscard]] streams::Status RegisterEditorTypes(streams::TypeRegistry& registry);

}  // namespace ui

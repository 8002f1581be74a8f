/*
 * Assembles a window from an editor, two scroll bars and an indicator, and treats it differently
 * while that editor is the clipboard. The bars and the indicator are created first because the
 * editor's constructor takes pointers to them. Title and closing ask the editor on each call
 * whether it is the clipboard, so nothing here needs updating when the clipboard changes.
 */
#include "platform/ui/editor_window.h"

#include <algorithm>

#include "platform/streams/stream.h"
#include "platform/ui/indicator.h"
#include "platform/ui/memo.h"
#include "platform/ui/scroll_bar.h"

namespace ui {
namespace {

constexpr std::string_view kClipboardTitle = "Clipboard";
constexpr std::string_view kUntitledTitle = "Untitled";

// The indicator's columns on the bottom line; the horizontal bar starts two columns after it.
constexpr int kIndicatorX = 2;
constexpr int kIndicatorWidth = 14;
// Comes to 18, so at the minimum width of 24 the bar spans columns 18 to 21, four cells.
constexpr int kHorizontalBarX = kIndicatorX + kIndicatorWidth + 2;

// Only the far corner moves: x from 5 to 15 with a minimum of 24 becomes 5 to 29.
Rect AtLeast(Rect r, Point min) {
  r.b.x = std::max(r.b.x, r.a.x + min.x);
  r.b.y = std::max(r.b.y, r.a.y + min.y);
  return r;
}

}  // namespace

EditorWindow::EditorWindow(const Rect& bounds, std::string file_name, std::int16_t number,
                           std::size_t buffer_size)
    : Window(AtLeast(bounds, kMinSize), std::move(file_name), number) {
  const Point s = size();
  auto* h_bar = Insert(std::make_unique<ScrollBar>(Rect(kHorizontalBarX, s.y - 1, s.x - 2, s.y)));
  auto* v_bar = Insert(std::make_unique<ScrollBar>(Rect(s.x - 1, 1, s.x, s.y - 1)));
  auto* indicator = Insert(
      std::make_unique<Indicator>(Rect(kIndicatorX, s.y - 1, kIndicatorX + kIndicatorWidth, s.y)));
  Rect interior = GetExtent();
  interior.Grow(-1, -1);
  editor_ = Insert(std::make_unique<Editor>(interior, h_bar, v_bar, indicator, buffer_size));
}

std::string EditorWindow::GetTitle(int max_size) const {
  if (max_size <= 0) return {};
  std::string_view text = title();
  // Tested before the name, so a clipboard window that has a file name still shows the clipboard
  // title.
  if (editor_ != nullptr && editor_->IsClipboard()) {
    text = kClipboardTitle;
  } else if (text.empty()) {
    text = kUntitledTitle;
  }
  return std::string(text.substr(0, static_cast<std::size_t>(max_size)));
}

void EditorWindow::Close() {
  if (editor_ != nullptr && editor_->IsClipboard()) {
    Hide();
    return;
  }
  Window::Close();
}

void EditorWindow::SizeLimits(Point& min, Point& max) {
  Window::SizeLimits(min, max);
  min = kMinSize;
}

void EditorWindow::Store(streams::Stream& stream) const {
  Window::Store(stream);
  StoreSubviewRef(stream, editor_);
}

std::unique_ptr<EditorWindow> EditorWindow::Load(streams::Stream& stream) {
  std::unique_ptr<EditorWindow> window(new EditorWindow(StreamLoadTag{}));
  window->LoadWindowFields(stream);
  View* editor = window->LoadSubviewRef(stream);
  window->editor_ = dynamic_cast<Editor*>(editor);
  // A null reference passes without error, while a view that is not an Editor sets the stream's
  // error; the window is returned either way, with editor_ null.
  if (editor != nullptr && window->editor_ == nullptr) {
    stream.SetError(streams::Status::WrongType("editor window's editor reference"));
  }
  return window;
}

streams::Status RegisterEditorTypes(streams::TypeRegistry& registry) {
  streams::Status s = registry.Register<Editor>(Editor::kTypeId, "editor");
  if (s.ok()) s = registry.Register<Memo>(Memo::kTypeId, "memo");
  if (s.ok()) s = registry.Register<Indicator>(Indicator::kTypeId, "indicator");
  if (s.ok()) s = registry.Register<EditorWindow>(EditorWindow::kTypeId, "editor window");
  return s;
}

}  // namespace ui

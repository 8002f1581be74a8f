// The topic pick dialog (stream type 7101): a dialog with a topic view (a topic outline) and an
// input line. Each topic picked in the view (broadcast kCmTopicPicked) is appended to the input
// line's text, followed by ";"; the line keeps at most 255 characters (and no more than its
// maximum length). Picking the same topic twice leaves it there twice.
//
// Stored form: the dialog's, then the topic view and the input line as subview references.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/stream.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"

namespace browse {

class TopicPickDialog : public ui::Dialog {
 public:
  static constexpr std::uint16_t kTypeId = 7101;

  TopicPickDialog(const ui::Rect& bounds, std::string title) : Dialog(bounds, std::move(title)) {}
  // Destroys the topic view, then the input line, then the rest of the dialog.
  ~TopicPickDialog() override;

  ui::View* topic_view() const { return topic_view_; }
  ui::InputLine* input_line() const { return input_line_; }
  // REQUIRES: each is null or a subview of this dialog.
  void SetViews(ui::View* topic_view, ui::InputLine* input_line) {
    topic_view_ = topic_view;
    input_line_ = input_line;
  }

  void HandleEvent(ui::Event& event) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;
  // A reference to something else than an input line for the input line fails the stream
  // (WrongType).
  static std::unique_ptr<TopicPickDialog> Load(streams::Stream& stream);

 private:
  explicit TopicPickDialog(ui::StreamLoadTag tag) : Dialog(tag) {}

  ui::View* topic_view_ = nullptr;  // subviews, not owned
  ui::InputLine* input_line_ = nullptr;
};

}  // namespace browse

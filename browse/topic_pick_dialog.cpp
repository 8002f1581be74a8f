/*
 * Collects picked topics in an input line as a text with ";" after each one. The topic view and
 * the input line are plain pointers to subviews, stored as references after the dialog's own
 * fields and read back in that same order.
 */
#include "browse/topic_pick_dialog.h"

#include "browse/topic_outline.h"

namespace browse {

namespace {

constexpr std::size_t kMaxPickedText = 255;

}  // namespace

TopicPickDialog::~TopicPickDialog() {
  // Destroy ignores views that are not (or no longer) subviews.
  Destroy(topic_view_);
  Destroy(input_line_);
}

void TopicPickDialog::HandleEvent(ui::Event& event) {
  // The base dialog goes first; an event it has cleared no longer matches the test below.
  Dialog::HandleEvent(event);
  if (event.what != ui::kEvBroadcast || event.message.command != kCmTopicPicked) return;
  if (input_line_ != nullptr && event.message.info_ptr != nullptr) {
    std::string text = input_line_->text();
    text += *static_cast<const std::string*>(event.message.info_ptr);
    text += ';';
    // The cut falls on the end: 250 characters plus a topic of 10 and ";" make 261, so the last 6
    // go, the separator among them.
    if (text.size() > kMaxPickedText) text.resize(kMaxPickedText);
    input_line_->SetText(text);
  }
  ClearEvent(event);
}

void TopicPickDialog::Store(streams::Stream& stream) const {
  Dialog::Store(stream);
  StoreSubviewRef(stream, topic_view_);
  StoreSubviewRef(stream, input_line_);
}

std::unique_ptr<TopicPickDialog> TopicPickDialog::Load(streams::Stream& stream) {
  std::unique_ptr<TopicPickDialog> dialog(new TopicPickDialog(ui::StreamLoadTag{}));
  dialog->LoadWindowFields(stream);
  dialog->topic_view_ = dialog->LoadSubviewRef(stream);
  ui::View* input = dialog->LoadSubviewRef(stream);
  dialog->input_line_ = dynamic_cast<ui::InputLine*>(input);
  // A null reference is accepted and leaves the dialog without an input line; only a view of
  // another kind fails the stream.
  if (input != nullptr && dialog->input_line_ == nullptr) {
    stream.SetError(
        streams::Status::WrongType("topic pick dialog: its input line is no input line"));
  }
  return dialog;
}

}  // namespace browse

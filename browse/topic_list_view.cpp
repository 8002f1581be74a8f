#include "browse/topic_list_view.h"

#include "browse/topic_outline.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"

namespace browse {

std::unique_ptr<TopicList> TopicList::Load(streams::Stream& stream) {
  auto list = std::make_unique<TopicList>(ui::Rect(), 1, nullptr);
  list->LoadListBoxFields(stream);
  return list;
}

void TopicList::HandleEvent(ui::Event& event) {
  // The list box consumes a mouse press, double click or not, so whether this one was a double
  // click is noted before it does.
  const bool double_click = event.what == ui::kEvMouseDown && event.mouse.double_click;
  ListBox::HandleEvent(event);
  if (range() <= 0) return;
  const bool enter = event.what == ui::kEvKeyDown && event.key_down.key_code == ui::kKeyEnter;
  if (enter || double_click) {
    ui::Message(owner(), ui::kEvBroadcast, kCmTopicListPicked, this);
    ClearEvent(event);
  }
}

}  // namespace browse

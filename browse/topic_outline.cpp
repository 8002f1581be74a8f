/*
 * Turns a pick in an outline of topics into a broadcast that carries the focused topic's text, and
 * enters the outline and its related views into a type registry. Picks and the finding query are
 * dealt with ahead of the base outline, which then gets the event already cleared. An outline
 * without a root does neither and passes its events straight on.
 */
#include "browse/topic_outline.h"

#include <string>

#include "browse/topic_list_view.h"
#include "browse/topic_pick_dialog.h"
#include "browse/topic_tree.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"

namespace browse {

namespace {

// normal, focused, selected, closed branch: the list entries of a dialog's palette
constexpr ui::Palette kTopicOutlinePalette = "\x1A\x1B\x1C\x1D";

}  // namespace

std::unique_ptr<TopicOutline> TopicOutline::Load(streams::Stream& stream) {
  auto outline = std::make_unique<TopicOutline>(ui::Rect(), nullptr, nullptr, nullptr);
  outline->LoadOutlineFields(stream);
  return outline;
}

void TopicOutline::HandleEvent(ui::Event& event) {
  if (root() != nullptr) {
    const bool pick = (event.what == ui::kEvKeyDown && event.key_down.key_code == ui::kKeyEnter) ||
                      (event.what == ui::kEvMouseDown && event.mouse.double_click);
    if (pick) {
      ui::OutlineNode* node = FocusedNode();
      // A local copy serves because the receiver reads it during the broadcast. With no focused
      // node an empty text is still sent.
      std::string text = node != nullptr ? node->text : std::string();
      ui::Message(owner(), ui::kEvBroadcast, kCmTopicPicked, &text);
      ClearEvent(event);
    } else if (event.what == ui::kEvBroadcast && event.message.command == kCmFindTopicOutline) {
      // Clearing the event is the whole answer to the query.
      ClearEvent(event);
    }
  }
  Outline::HandleEvent(event);
}

ui::Palette TopicOutline::GetPalette() const { return kTopicOutlinePalette; }

streams::Status RegisterTopicOutlineTypes(streams::TypeRegistry& registry) {
  streams::Status first;
  // The braced list runs all four registrations, in order, before the loop looks at any status, so
  // one failure does not hold back the rest. The loop keeps the earliest failure.
  for (streams::Status s : {
           registry.Register<TopicOutline>(TopicOutline::kTypeId, "topic outline"),
           registry.Register<TopicPickDialog>(TopicPickDialog::kTypeId, "topic pick dialog"),
           registry.Register<TopicTree>(TopicTree::kTypeId, "topic tree"),
           registry.Register<TopicList>(TopicList::kTypeId, "topic list"),
       }) {
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

}  // namespace browse

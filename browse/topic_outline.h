// The topic outline (stream type 7100): an outline of topic texts in a dialog that the user
// picks topics from. Enter or a double click on a line tells the owner the focused topic's text
// (broadcast kCmTopicPicked); it answers the query broadcast kCmFindTopicOutline. Its palette
// takes the list entries of its owner (a dialog's): 26 normal, 27 focused, 28 selected, 29 a
// closed branch.
//
// Stored form: the outline's (platform/ui/outline.h), nothing more. RegisterTopicOutlineTypes
// enters it with the other three types of the topic pick dialog.
#pragma once

#include <cstdint>
#include <memory>

#include "browse/commands.h"
#include "platform/streams/status.h"
#include "platform/streams/stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/outline.h"

namespace browse {

class TopicOutline : public ui::Outline {
 public:
  static constexpr std::uint16_t kTypeId = 7100;

  using Outline::Outline;
  static std::unique_ptr<TopicOutline> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }

  void HandleEvent(ui::Event& event) override;
  ui::Palette GetPalette() const override;
};

// Enters the topic outline (7100), the topic pick dialog (7101), the topic tree (7102) and the
// topic list (7103) into `registry`. Fails with DuplicateType when one is taken (the others are
// still entered).
streams::Status RegisterTopicOutlineTypes(streams::TypeRegistry& registry);

}  // namespace browse

// The topic list (stream type 7103): a list box of topic texts that tells its owner the chosen
// item instead of appending it anywhere: Enter or a double click on a non-empty list sends the
// broadcast kCmTopicListPicked (topic_outline.h; info: this list, whose focused() item is the
// one chosen).
//
// Stored form: the list box's, nothing more.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/streams/stream.h"
#include "platform/ui/list_box.h"

namespace browse {

class TopicList : public ui::ListBox {
 public:
  static constexpr std::uint16_t kTypeId = 7103;

  using ListBox::ListBox;
  static std::unique_ptr<TopicList> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }

  void HandleEvent(ui::Event& event) override;
};

}  // namespace browse

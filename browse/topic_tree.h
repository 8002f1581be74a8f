// A stored tree of topic texts (stream type 7102): the node tree a topic outline shows, kept as
// an object of its own in a resource or data file.
//
// Stored form: the root's node record (platform/ui/outline.h), so a tree with no root is the
// single byte 0:
//   node := 0x00 | 0x01 expanded:1 text:pstring node(children) node(next sibling)
#pragma once

#include <cstdint>
#include <memory>

#include "platform/streams/stream.h"
#include "platform/streams/streamable.h"
#include "platform/ui/outline.h"

namespace browse {

class TopicTree : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 7102;

  explicit TopicTree(std::unique_ptr<ui::OutlineNode> root = nullptr) : root_(std::move(root)) {}

  // Reads the node tree; nullptr when the stream fails (see ui::ReadOutlineTree).
  static std::unique_ptr<TopicTree> Load(streams::Stream& stream);
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  ui::OutlineNode* root() const { return root_.get(); }
  // Hands the tree over (to an outline's SetRoot, say); the tree is empty afterwards.
  std::unique_ptr<ui::OutlineNode> TakeRoot() { return std::move(root_); }

 private:
  std::unique_ptr<ui::OutlineNode> root_;
};

}  // namespace browse

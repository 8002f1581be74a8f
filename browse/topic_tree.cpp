/*
 * Moves a node tree between a stream and its owner, and gives back no object once the stream has
 * failed.
 */
#include "browse/topic_tree.h"

namespace browse {

std::unique_ptr<TopicTree> TopicTree::Load(streams::Stream& stream) {
  std::unique_ptr<ui::OutlineNode> root = ui::ReadOutlineTree(stream);
  if (!stream.ok()) return nullptr;
  return std::make_unique<TopicTree>(std::move(root));
}

void TopicTree::Store(streams::Stream& stream) const { ui::WriteOutlineTree(stream, root_.get()); }

}  // namespace browse

// The loading context of a group: the peer references its subviews read, waiting for the group
// to be complete. A group puts one in the stream's user context while it loads its subviews.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/streams/stream.h"

namespace ui {

class Group;
class View;

class SubviewRefs {
 public:
  // The context a stream carries, when it is one of ours (the stream's user context is untyped,
  // so it is recognised by a mark rather than trusted).
  static SubviewRefs* Of(const streams::Stream& stream);

  void Add(int k, std::function<void(View*)> set) { pending_.emplace_back(k, std::move(set)); }
  // Calls each setter with the k-th subview of group. Returns false, calling none, when some k
  // lies past the group's subviews.
  bool Resolve(const Group& group);

 private:
  static constexpr std::uint32_t kMark = 0x53524546;  // "FERS"
  std::uint32_t mark_ = kMark;
  std::vector<std::pair<int, std::function<void(View*)>>> pending_;
};

}  // namespace ui

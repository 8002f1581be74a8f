/*
 * Keeps links and search hits in two separate vectors served by the same two helpers, one for
 * sorted insertion and one for bounds-checked copying. An entry's number is just its current
 * position, so an insertion or deletion renumbers everything after it.
 */
#include "viewer/link_index.h"

#include <algorithm>
#include <limits>

namespace viewer {

namespace {

// Inserts after every entry whose key is not greater, so equal keys keep their arrival order.
template <typename Span>
void InsertInKeyOrder(std::vector<Span>& list, Span span) {
  // Overwrites whatever key the caller passed, since a stale one would break the sorted order that
  // the binary search below relies on.
  span.key = SpanKey(span.line, span.start_column);
  auto at = std::upper_bound(list.begin(), list.end(), span.key,
                             [](std::int32_t key, const Span& entry) { return key < entry.key; });
  list.insert(at, std::move(span));
}

template <typename Span>
bool CopyEntry(const std::vector<Span>& list, int n, Span* out) {
  if (n < 0 || static_cast<std::size_t>(n) >= list.size()) return false;
  *out = list[static_cast<std::size_t>(n)];
  return true;
}

}  // namespace

std::int32_t SpanKey(std::int32_t line, std::int32_t start_column) {
  const std::int64_t key = (std::int64_t{line} + 1) * 1000 + start_column;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void LinkIndex::AddLink(LinkSpan span) { InsertInKeyOrder(links_, std::move(span)); }

void LinkIndex::DeleteLink(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= links_.size()) return;
  links_.erase(links_.begin() + n);
}

void LinkIndex::ClearLinks() { links_.clear(); }

bool LinkIndex::GetLink(int n, LinkSpan* out) const { return CopyEntry(links_, n, out); }

void LinkIndex::AddHit(FoundSpan span) { InsertInKeyOrder(hits_, span); }

void LinkIndex::ClearHits() { hits_.clear(); }

bool LinkIndex::GetHit(int n, FoundSpan* out) const { return CopyEntry(hits_, n, out); }

}  // namespace viewer

/*
 * Edits the lines of an article text in memory and turns them into stored bytes and back. Load and
 * Store must mirror each other: the collection head first, then the lines in order. Limits are
 * checked where a line enters through InsertAt or Replace, so Store can write what it holds
 * without looking again.
 */
#include "model/lines_collection.h"

namespace model {

namespace {

streams::Status CheckLength(std::string_view line) {
  if (line.size() <= LinesCollection::kMaxLineLength) return streams::Status::Ok();
  return streams::Status::BadLength("a line of " + std::to_string(line.size()) +
                                    " bytes, at most " +
                                    std::to_string(LinesCollection::kMaxLineLength));
}

}  // namespace

std::unique_ptr<LinesCollection> LinesCollection::Load(streams::Stream& stream) {
  const streams::CollectionHeader header = streams::ReadCollectionHeader(stream, 1);
  if (!stream.ok()) return nullptr;
  auto lines = std::make_unique<LinesCollection>(header.capacity.limit, header.capacity.delta);
  lines->lines_.reserve(static_cast<std::size_t>(header.count));
  // A failed read stops the loop, so a damaged count cannot fill the collection with line after
  // line. The lines read so far are then dropped with the collection, as a caller gets the whole
  // text or nullptr.
  for (int i = 0; i < header.count && stream.ok(); ++i)
    lines->lines_.push_back(stream.ReadPString());
  if (!stream.ok()) return nullptr;
  return lines;
}

void LinesCollection::Store(streams::Stream& stream) const {
  streams::WriteCollectionHeader(stream, lines_.size(), capacity_);
  for (const std::string& line : lines_) stream.WritePString(line);
}

streams::Status LinesCollection::InsertAt(std::size_t index, std::string line) {
  // An index equal to the size is valid and appends, which is how Insert gets here: with 3 lines,
  // 0 to 3 are accepted and 4 is refused. All three checks come before the first change, so an
  // error leaves the lines as they were.
  if (index > lines_.size()) {
    return streams::Status::InvalidArgument("insert at " + std::to_string(index) + " of " +
                                            std::to_string(lines_.size()) + " lines");
  }
  if (streams::Status status = CheckLength(line); !status.ok()) return status;
  if (lines_.size() >= static_cast<std::size_t>(streams::kMaxCollectionSize)) {
    return streams::Status::LimitExceeded("an article text holds at most " +
                                          std::to_string(streams::kMaxCollectionSize) + " lines");
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  // Store writes this capacity into the head, so it is matched to the new count here. Remove and
  // Clear leave it alone.
  capacity_.Fit(static_cast<int>(lines_.size()));
  return streams::Status::Ok();
}

streams::Status LinesCollection::Replace(std::size_t index, std::string line) {
  if (index >= lines_.size()) {
    return streams::Status::InvalidArgument("replace line " + std::to_string(index) + " of " +
                                            std::to_string(lines_.size()));
  }
  if (streams::Status status = CheckLength(line); !status.ok()) return status;
  // The count stays the same, so neither the collection limit nor the capacity matters here.
  lines_[index] = std::move(line);
  return streams::Status::Ok();
}

std::string LinesCollection::Remove(std::size_t index) {
  std::string line = std::move(lines_[index]);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
  return line;
}

streams::Status RegisterLinesCollection(streams::TypeRegistry& registry) {
  return registry.Register<LinesCollection>(LinesCollection::kTypeId, "lines collection");
}

}  // namespace model

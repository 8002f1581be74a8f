/*
 * Keeps stream type ids with their names and loaders in an ordered map. Register only adds
 * entries, and the lookups hand out pointers and views into them rather than copies.
 */
#include "platform/streams/type_registry.h"

#include <string>

namespace streams {

TypeRegistry& TypeRegistry::Default() {
  static TypeRegistry* registry = new TypeRegistry();  // never destroyed: streams may outlive main
  return *registry;
}

Status TypeRegistry::Register(std::uint16_t id, std::string_view name, Loader loader) {
  if (id == 0) return Status::InvalidArgument("type id 0 marks an absent object");
  if (!loader) return Status::InvalidArgument("type id " + std::to_string(id) + " has no loader");
  // try_emplace leaves an existing entry untouched and returns its position, which lets the
  // message name the type that holds the id.
  auto [it, inserted] = entries_.try_emplace(id, Entry{std::string(name), std::move(loader)});
  if (!inserted) {
    return Status::DuplicateType("type id " + std::to_string(id) + " (" + std::string(name) +
                                 ") is already registered as " + it->second.name);
  }
  return Status::Ok();
}

const TypeRegistry::Loader* TypeRegistry::FindLoader(std::uint16_t id) const {
  auto it = entries_.find(id);
  // Map entries do not move when others are added, so the pointer outlasts later registrations.
  return it == entries_.end() ? nullptr : &it->second.loader;
}

std::string_view TypeRegistry::NameOf(std::uint16_t id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? std::string_view() : std::string_view(it->second.name);
}

std::vector<std::uint16_t> TypeRegistry::Ids() const {
  std::vector<std::uint16_t> ids;
  ids.reserve(entries_.size());
  // The map iterates by key, which gives the increasing order without a sort.
  for (const auto& [id, entry] : entries_) ids.push_back(id);
  return ids;
}

}  // namespace streams

/*
 * Binds every block pxlib allocates to the document that asked for it, and gathers pxlib's
 * reports. The hooks passed to PX_new3 find their document through the handler's user data, or
 * through constructing_ while that is not yet set. The arena's live set decides which pointers may
 * be resized or freed.
 */
#include "tools/vantdb/px_document.h"

#include <cstdlib>
#include <unordered_set>

namespace vantdb {

struct PxDocument::Arena {
  std::unordered_set<void*> live;

  ~Arena() {
    for (void* memory : live) std::free(memory);
  }
};

thread_local PxDocument::Arena* PxDocument::constructing_ = nullptr;

PxDocument::PxDocument() : arena_(std::make_unique<Arena>()) {
  constructing_ = arena_.get();
  doc_ = PX_new3(&OnMessage, &Allocate, &Reallocate, &Release, this);
  constructing_ = nullptr;
}

PxDocument::~PxDocument() {
  // Runs before the members are destroyed, so Release still finds its arena; ~Arena then frees
  // what is left.
  if (doc_ != nullptr) PX_delete(doc_);
}

void PxDocument::Free(void* memory) {
  if (doc_ != nullptr && memory != nullptr) doc_->free(doc_, memory);
}

void PxDocument::OnMessage(pxdoc_t*, int, const char* text, void* self) {
  auto* document = static_cast<PxDocument*>(self);
  if (document == nullptr) return;
  // An empty report still adds a line, so has_message() turns true for it as well.
  const std::string line = text != nullptr && *text != '\0' ? text : "unspecified pxlib error";
  if (document->first_message_.empty()) document->first_message_ = line;
  document->messages_ += line;
  document->messages_ += '\n';
}

PxDocument::Arena* PxDocument::ArenaOf(pxdoc_t* doc) {
  if (doc == nullptr || doc->errorhandler_user_data == nullptr) return constructing_;
  return static_cast<PxDocument*>(doc->errorhandler_user_data)->arena_.get();
}

void* PxDocument::Allocate(pxdoc_t* doc, std::size_t size, const char*) {
  Arena* arena = ArenaOf(doc);
  if (arena == nullptr || size > kMaxAllocation) return nullptr;
  // Zeroed: pxlib reads some buffers before a short read has filled them.
  void* memory = std::calloc(1, size == 0 ? 1 : size);
  if (memory != nullptr) arena->live.insert(memory);
  return memory;
}

void* PxDocument::Reallocate(pxdoc_t* doc, void* memory, std::size_t size, const char* caller) {
  if (memory == nullptr) return Allocate(doc, size, caller);
  Arena* arena = ArenaOf(doc);
  if (arena == nullptr || size > kMaxAllocation || arena->live.count(memory) == 0) return nullptr;
  void* moved = std::realloc(memory, size == 0 ? 1 : size);
  // A failed realloc leaves the old block valid, so it stays in live and is freed later.
  if (moved == nullptr) return nullptr;
  arena->live.erase(memory);
  arena->live.insert(moved);
  return moved;
}

void PxDocument::Release(pxdoc_t* doc, void* memory) {
  Arena* arena = ArenaOf(doc);
  if (arena == nullptr || memory == nullptr) return;
  // Only what the arena handed out, and only once: a damaged table must not make pxlib free
  // something twice.
  if (arena->live.erase(memory) != 0) std::free(memory);
}

}  // namespace vantdb

// One pxlib document (a Paradox table being read or written), owned, with the two things pxlib
// leaves to its caller done once:
//
// - Memory. Every allocation pxlib makes for the document comes from an arena that goes with
//   the document, so what pxlib forgets on its error paths is freed too; no single allocation may
//   exceed kMaxAllocation (a damaged header asks for absurd sizes, which then fail cleanly).
// - Messages. pxlib reports errors and warnings through a handler; every one is kept, and a
//   caller treats any message as a failure of what it was doing (pxlib goes on after many of
//   them, with data it could not read properly).
//
// Values pxlib hands out for the document (PX_get_data_alpha) are freed with Free(). Not for use
// from several threads at once.
#pragma once

// pxlib's header declares C functions without saying so; include it through this header only.
extern "C" {
#include <paradox.h>
}

#include <cstddef>
#include <memory>
#include <string>

namespace vantdb {

class PxDocument {
 public:
  static constexpr std::size_t kMaxAllocation = std::size_t{64} << 20;

  PxDocument();
  // PX_delete, then whatever pxlib still held for the document is freed.
  ~PxDocument();
  PxDocument(const PxDocument&) = delete;
  PxDocument& operator=(const PxDocument&) = delete;

  // The document; nullptr when pxlib could not make one (message() says why).
  pxdoc_t* get() const { return doc_; }

  // True once pxlib reported anything; message() is the first report, messages() all of them,
  // one per line.
  bool has_message() const { return !messages_.empty(); }
  const std::string& message() const { return first_message_; }
  const std::string& messages() const { return messages_; }

  // Frees memory pxlib allocated for this document and handed to the caller.
  void Free(void* memory);

 private:
  struct Arena;

  static void OnMessage(pxdoc_t* doc, int type, const char* text, void* self);
  static void* Allocate(pxdoc_t* doc, std::size_t size, const char* caller);
  static void* Reallocate(pxdoc_t* doc, void* memory, std::size_t size, const char* caller);
  static void Release(pxdoc_t* doc, void* memory);
  static Arena* ArenaOf(pxdoc_t* doc);

  // The arena of the document being made: PX_new3 allocates the document itself before the
  // document can tell whose it is.
  static thread_local Arena* constructing_;

  std::unique_ptr<Arena> arena_;
  pxdoc_t* doc_ = nullptr;
  std::string first_message_;
  std::string messages_;
};

}  // namespace vantdb

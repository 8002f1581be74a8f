// What the fuzz targets share: type registries made once per run, the bytes of one input as a
// view, a scratch file of this process, and the load-and-store-again of a stored record.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/status.h"
#include "platform/streams/type_registry.h"

namespace fuzz {

using RegisterTypes = streams::Status (*)(streams::TypeRegistry&);

// A registry holding the types of every `kRegister`, in that order, made on first use and kept
// for the whole run (one per distinct list); a registration that fails stops the run.
template <RegisterTypes... kRegister>
const streams::TypeRegistry& RegistryOf() {
  static const streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry();
    if (!(kRegister(*r).ok() && ...)) std::abort();
    return r;
  }();
  return *registry;
}

inline const streams::TypeRegistry& CollectionRegistry() {
  return RegistryOf<streams::RegisterCollectionTypes>();
}

// Stops the run with a crash libFuzzer records, for a broken invariant; `what` (when given) goes
// to the log first, since the optimiser may fold every trap of a target into one place.
[[noreturn]] inline void Broken(const char* what = nullptr) {
  if (what != nullptr) std::fprintf(stderr, "broken: %s\n", what);
  __builtin_trap();
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Where the targets keep the files an input becomes: $TMPDIR when it is set, else the memory
// file system /dev/shm when there is one (a file written and synced per input then costs no disk
// work), else the temporary directory.
inline std::filesystem::path ScratchDirectory() {
  static const std::filesystem::path directory = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    if ((tmpdir == nullptr || *tmpdir == '\0') && ::access("/dev/shm", W_OK | X_OK) == 0) {
      return std::filesystem::path("/dev/shm");
    }
    return std::filesystem::temp_directory_path();
  }();
  return directory;
}

// A path in the scratch directory that only this process uses; `name` tells the targets' files
// apart when someone finds one left behind (a run may end with _Exit).
inline std::string ProcessFile(std::string_view name) {
  return (ScratchDirectory() / ("vantaro-" + std::string(name) + "-" + std::to_string(::getpid())))
      .string();
}

// Replaces the file at `path` by `bytes`; false when it cannot be written.
inline bool WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// The object of type T that `bytes` begin with, read through `registry`, or nullptr when they
// hold none; an object that loads is stored again, so that writing what any bytes gave runs too.
template <typename T>
std::unique_ptr<T> LoadAndStoreAgain(std::string_view bytes,
                                     const streams::TypeRegistry& registry) {
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(registry);
  std::unique_ptr<T> object = in.template ReadObjectAs<T>();
  if (object == nullptr) return nullptr;
  streams::MemoryStream out;
  out.WriteObject(*object);
  return object;
}

}  // namespace fuzz

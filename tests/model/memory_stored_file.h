// A store file kept in memory, as a database on a server keeps one, for the store's tests: its
// bytes are shared with the test, which can also make a write fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables/stored_file.h"

namespace model::testing {

struct MemoryBytes {
  std::string bytes;
  // The writes that may still succeed; the next one fails with kIoError when it is 0. Negative:
  // no limit.
  int writes_left = -1;
  int syncs = 0;
};

class MemoryStoredFile : public tables::StoredFile {
 public:
  MemoryStoredFile(std::string name, std::shared_ptr<MemoryBytes> data) : data_(std::move(data)) {
    name_ = std::move(name);
  }

  tables::ResultCode Size(std::uint64_t* size) override {
    *size = data_->bytes.size();
    return tables::code::kOk;
  }
  tables::ResultCode ReadAt(std::uint64_t offset, std::size_t n, std::string* out) override {
    if (offset > data_->bytes.size() || data_->bytes.size() - offset < n) {
      return tables::code::kEndOfTable;
    }
    *out = data_->bytes.substr(offset, n);
    return tables::code::kOk;
  }
  tables::ResultCode WriteAt(std::uint64_t offset, std::string_view bytes) override {
    if (data_->writes_left == 0) return tables::code::kIoError;
    if (data_->writes_left > 0) --data_->writes_left;
    if (data_->bytes.size() < offset + bytes.size()) data_->bytes.resize(offset + bytes.size());
    data_->bytes.replace(offset, bytes.size(), bytes);
    return tables::code::kOk;
  }
  tables::ResultCode Truncate(std::uint64_t size) override {
    data_->bytes.resize(size);
    return tables::code::kOk;
  }
  tables::ResultCode Sync() override {
    ++data_->syncs;
    return tables::code::kOk;
  }

 private:
  std::shared_ptr<MemoryBytes> data_;
};

}  // namespace model::testing

// Test helper: a payload file held in memory, which can be told to reject appends.
//
//   MemoryTileDataFileWriter file;
//   file.FailWrites(true);   // every later Write returns false and changes nothing
//
// Not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_STORE_MEMORY_TILE_DATA_FILE_WRITER_H_
#define ZUD_OFFLINE_ROUTING_STORE_MEMORY_TILE_DATA_FILE_WRITER_H_

#include <string>

#include "offline/routing/store/tile_data_file_writer.h"

namespace zud {

class MemoryTileDataFileWriter : public TileDataFileWriter {
 public:
  // A file that already holds `existing` bytes.
  explicit MemoryTileDataFileWriter(std::string existing = std::string())
      : data_(std::move(existing)) {
    length_ = static_cast<int64_t>(data_.size());
  }

  bool Write(const char* data, int64_t n) override {
    if (data == nullptr || n < 0 || closed_ || fail_writes_) return false;
    data_.append(data, static_cast<size_t>(n));
    length_ += n;
    return true;
  }
  bool Close() override {
    closed_ = true;
    return true;
  }

  void FailWrites(bool fail) { fail_writes_ = fail; }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
  bool fail_writes_ = false;
  bool closed_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_MEMORY_TILE_DATA_FILE_WRITER_H_

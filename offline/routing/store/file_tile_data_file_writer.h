// FileTileDataFileWriter: a payload file of the road-graph store on disk, opened for appending
// at its end. Not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_STORE_FILE_TILE_DATA_FILE_WRITER_H_
#define ZUD_OFFLINE_ROUTING_STORE_FILE_TILE_DATA_FILE_WRITER_H_

#include <memory>
#include <string>

#include "offline/common/io/system_calls.h"
#include "offline/routing/store/tile_data_file_writer.h"
#include "util/statusor.h"

namespace zud {

class FileTileDataFileWriter : public TileDataFileWriter {
 public:
  // Opens (creating) `path` write-only for appending and takes its length.
  // kStorePayloadOpenFailed when it cannot be opened or positioned.
  static StatusOr<std::unique_ptr<FileTileDataFileWriter>> Open(const std::string& path,
                                                                SystemCalls::Holder* holder);
  // Closes the file; a file that never received a byte is deleted.
  ~FileTileDataFileWriter() override;

  // Appends all n bytes (short writes continue). A failed append takes the file back to its
  // previous length, so no partial slice is left behind.
  bool Write(const char* data, int64_t n) override;
  // Closes the file (true also when already closed); a file that never received a byte is
  // deleted.
  bool Close() override;
  // Takes the file back to `length` bytes (at most its current length), and the kind-1 key
  // stream with it. False when the file cannot be cut.
  bool TruncateTo(int64_t length);

  const std::string& path() const { return path_; }

 private:
  FileTileDataFileWriter(int fd, int64_t length, std::string path, SystemCalls::Holder* holder);

  int fd_;
  std::string path_;
  SystemCalls::Holder* holder_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_FILE_TILE_DATA_FILE_WRITER_H_

// TileDataFileWriter: one open payload file of the road-graph store, appended to by the
// slice writer. It knows its current length and, for stores enciphered per file, holds the
// counter-mode encryptor whose key stream runs over the whole file. The store's file-backed
// writer and the tests' in-memory one implement Write and Close. Not thread-safe: one tile
// build at a time uses a writer.
#ifndef ZUD_OFFLINE_ROUTING_STORE_TILE_DATA_FILE_WRITER_H_
#define ZUD_OFFLINE_ROUTING_STORE_TILE_DATA_FILE_WRITER_H_

#include <cstdint>
#include <memory>
#include <utility>

#include "offline/common/io/ctr_cipher.h"

namespace zud {

class TileDataFileWriter {
 public:
  TileDataFileWriter() = default;
  TileDataFileWriter(const TileDataFileWriter&) = delete;
  TileDataFileWriter& operator=(const TileDataFileWriter&) = delete;
  virtual ~TileDataFileWriter() = default;

  // Appends data[0, n) at the end of the file. False when data is null, n < 0, the file is
  // closed or the append fails; n = 0 is true. On success length() grows by n; on failure the
  // implementation leaves the file at its previous length where it can.
  virtual bool Write(const char* data, int64_t n) = 0;
  // Closes the file; true when nothing failed (and for a writer already closed).
  virtual bool Close() = 0;

  // Bytes in the file.
  int64_t length() const { return length_; }

  // The file's counter-mode encryptor (encryption kind 1), or null before the first
  // enciphered slice. Its position equals length() while the writer is in use.
  CtrEncryptor* encryptor() { return encryptor_.get(); }
  void set_encryptor(std::unique_ptr<CtrEncryptor> encryptor) {
    encryptor_ = std::move(encryptor);
  }

 protected:
  int64_t length_ = 0;

 private:
  std::unique_ptr<CtrEncryptor> encryptor_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_TILE_DATA_FILE_WRITER_H_

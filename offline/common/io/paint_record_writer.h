// PaintRecordWriter: appends zlib-compressed records to a paint resource file and finishes the
// file with its index and a 4-byte trailer:
//
//   +-------------------------------------------------+------------+--------------------+
//   | record 0 | record 1 | ...                        | index      | index size         |
//   |  varint32 C | varint32 U | C bytes of zlib data  | serialized | uint32, little-    |
//   |  (level 9) of the U record bytes                 | metadata   | endian             |
//   +-------------------------------------------------+------------+--------------------+
//
// The index is a lumo_zud_offline.paint.OfflineTileFrustumMetadata: entry i of group_offsets
// is the byte count at which record i starts, and one more entry is the end of the records;
// group_sizes comes from the record sink. Offsets count from the writer's coded stream's
// creation, so bytes written through output() before the first record (the file's header)
// are counted too.
//
// Not thread-safe: one thread per writer.
#ifndef ZUD_OFFLINE_COMMON_IO_PAINT_RECORD_WRITER_H_
#define ZUD_OFFLINE_COMMON_IO_PAINT_RECORD_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "offline/common/io/paint_record_sink.h"
#include "proto/paint/paint_protos.pb.h"
#include "serialization/coded_output_stream.h"
#include "serialization/zero_copy_stream.h"
#include "util/status.h"

namespace zud {

class PaintRecordWriter {
 public:
  // The compressor of records: DeflateBuffer's contract (zlib stream at level 9 into *output,
  // false on failure). Tests substitute one that fails.
  using DeflateFunction = bool (*)(const uint8_t* input, size_t size, bool with_size_prefix,
                                   std::string* output);

  // The most records a file may index; a record number at or past it is refused before the
  // index grows by that many offsets.
  static constexpr int32_t kMaxRecords = 1 << 24;

  // Writes to `file` and asks `sink` for the group sizes on finishing (none when `sink` is
  // null); both are borrowed and must outlive the writer. A null `deflate` is DeflateBuffer.
  PaintRecordWriter(ZeroCopyOutputStream* file, const PaintRecordSink* sink,
                    DeflateFunction deflate = nullptr);
  PaintRecordWriter(const PaintRecordWriter&) = delete;
  PaintRecordWriter& operator=(const PaintRecordWriter&) = delete;

  // Compresses `data` and writes it as record number `index`; record numbers skipped since
  // the previous call get empty ranges ending where this record starts. With `finish`, also
  // writes the index and the trailer and marks the file finished.
  //
  // Everything is checked before the first byte is written. Status(kCodeFailure,
  // kPaintRecordRefused), with nothing written and the index unchanged, when: `index` is
  // below the number of offsets already recorded (a record written before, or negative) or at
  // least kMaxRecords; the file is finished, or an earlier write failed; the record does not
  // compress; the file would grow past the 31-bit offsets; or, with `finish`, the index would
  // be larger than 2^31 - 1 bytes. The same status when the output fails while writing: the
  // file is then incomplete, the writer refuses every later call, and it is never marked
  // finished, so no trailer stands without its index.
  Status AppendPaintRecord(const std::string& data, int32_t index, bool finish);

  // The coded stream of the file, for bytes that precede the records.
  CodedOutputStream* output() { return &output_; }
  // The index; fields 1 and 4 are the caller's to fill before finishing.
  lumo_zud_offline::paint::OfflineTileFrustumMetadata* mutable_index() { return &index_; }
  const lumo_zud_offline::paint::OfflineTileFrustumMetadata& index() const { return index_; }
  bool finished() const { return finished_; }
  // An output failure left the file incomplete.
  bool failed() const { return failed_; }

 private:
  // Takes back the index entries added by a refused call.
  void RestoreIndex(int offsets, int sizes);

  CodedOutputStream output_;
  lumo_zud_offline::paint::OfflineTileFrustumMetadata index_;
  const PaintRecordSink* sink_;
  DeflateFunction deflate_;
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_PAINT_RECORD_WRITER_H_

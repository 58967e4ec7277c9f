// DeltaDecoder: a zero-copy input stream that rebuilds a file ("target") from a base file
// ("source") and a delta, both read sequentially. The delta uses the instructions of VCDIFF
// (RFC 3284: ADD, RUN and COPY, its default code table, near and same address caches) in a
// framing of its own:
//
//   delta  := version (varint, 1) window*
//   window := source skip (varint)  bytes of the source to pass over before this window
//             source length (varint)  the window's source segment
//             checksum (4 bytes, little-endian)  Adler-32 of the window's target bytes
//             data length (varint), instruction count (varint)
//             additional data (data length bytes)  consumed in order by ADD and RUN
//             instructions (instruction count opcodes)  each opcode followed, per
//               instruction it stands for, by its size (when the table says 0) and, for a
//               COPY, its address
//
// Varints are the message runtime's base-128 varints. COPY addresses refer only to the
// window's source segment. Mode 1 reads a zig-zag offset d back from the target position in
// the window (d may be negative); modes 2 to 5 add to a near-cache entry; modes 6 to 8 take a
// same-cache entry by one byte. Both caches are zeroed at every window.
//
// Any problem (bad version, truncated or inconsistent window, an instruction reaching past
// its data or segment, a checksum mismatch) fails the stream for good: Next answers false and
// failed() is true. A window's checksum is checked when the next window starts or when the
// reader asks past the last window, so a consumer must read until Next answers false before
// trusting the content. Inputs of 2 GiB or more are not readable. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_DELTA_DECODER_H_
#define ZUD_OFFLINE_COMMON_IO_DELTA_DECODER_H_

#include <cstdint>
#include <vector>

#include "offline/common/io/delta_code_table.h"
#include "serialization/coded_input_stream.h"
#include "serialization/zero_copy_stream.h"

namespace zud {

class DeltaDecoder : public ZeroCopyInputStream {
 public:
  static constexpr uint32_t kFormatVersion = 1;
  // The largest chunk a RUN is handed out in.
  static constexpr int kRunChunk = 1024;

  // Neither stream is owned. Reads the version from `delta` at once; `delta` must outlive
  // the decoder, which gives back to it what it buffered when it is destroyed. `source` is
  // read only while Next or Skip starts a window, which reads the window's skip and segment
  // and leaves `source` just after them: the decoder keeps no byte of it between calls and
  // never touches it once the delta has ended or failed, nor when it is destroyed, so
  // `source` need only stay valid while the decoder is read and may go before it.
  DeltaDecoder(ZeroCopyInputStream* source, ZeroCopyInputStream* delta);
  DeltaDecoder(const DeltaDecoder&) = delete;
  DeltaDecoder& operator=(const DeltaDecoder&) = delete;
  ~DeltaDecoder() override;

  // ADD and COPY chunks point into the window buffers, valid until the next call.
  bool Next(const void** data, int* size) override;
  // Accepted once after each Next, for at most the chunk it handed out; else fails the stream.
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override { return total_output_ - backed_up_; }

  bool failed() const { return failed_; }

 private:
  struct Pending {
    DeltaOp op = DeltaOp::kNone;
    uint32_t size = 0;
    uint8_t mode = 0;
    bool size_known = false;  // a table size of 0 has been read from the delta
    bool started = false;     // a RUN that has handed out some of its chunks
  };

  bool Fail();
  // Checks the finished window and reads the next one; false at the clean end or on failure.
  bool StartWindow();
  // Passes over `skip` source bytes and reads the next `length` into the segment buffer.
  bool ReadSegment(uint32_t skip, uint32_t length);
  // Reads n bytes from `stream` into `buffer`, growing it with what actually arrives.
  bool ReadBytes(CodedInputStream* stream, uint32_t n, std::vector<char>* buffer);
  bool DecodeAddress(uint8_t mode, uint32_t size, uint32_t* address);
  // Produces the current instruction's next chunk; false on failure.
  bool Execute(const char** chunk, int* length);
  void ResetCaches();

  ZeroCopyInputStream* const source_;
  int64_t source_consumed_ = 0;  // source bytes skipped or read by all windows so far
  CodedInputStream delta_;

  std::vector<char> segment_;
  uint32_t segment_length_ = 0;
  std::vector<char> data_;
  uint32_t data_length_ = 0;
  uint32_t data_position_ = 0;
  char run_buffer_[kRunChunk];

  uint32_t near_[kDeltaNearCacheSize];
  int next_near_ = 0;
  uint32_t same_[kDeltaSameCacheSize];

  Pending current_;
  Pending second_;
  uint32_t instructions_left_ = 0;

  uint32_t expected_adler_ = 0;
  uint32_t running_adler_ = 0;
  int64_t window_start_ = 0;  // total output when the window began
  int64_t total_output_ = 0;
  int last_chunk_ = 0;  // length of the chunk last handed out; 0 once backed up
  int backed_up_ = 0;
  const char* chunk_ = nullptr;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_DELTA_DECODER_H_

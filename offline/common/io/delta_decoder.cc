/*
 * Rebuilds the target one chunk at a time. Next looks an opcode up in the code table, keeps its
 * two halves in current_ and second_, and has Execute turn each into a pointer into the window's
 * segment, its data or the run buffer. When both halves are used up and no instruction is left,
 * StartWindow compares the checksum of the window just finished and loads the next one. The
 * helpers report trouble by returning false, which Next and StartWindow turn into the lasting
 * failed_ state.
 */
#include "offline/common/io/delta_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "offline/common/io/stream_skip.h"

namespace zud {
namespace {

// Both inputs may be read up to this many bytes.
constexpr int kTotalBytesLimit = 0x7fffffff;
// Window buffers grow by at most what has arrived so far (and at least this much), so a
// forged length cannot force an allocation far beyond the input's real size.
constexpr size_t kMinReadStep = 1 << 16;

}  // namespace

DeltaDecoder::DeltaDecoder(ZeroCopyInputStream* source, ZeroCopyInputStream* delta)
    : source_(source), delta_(delta) {
  delta_.SetTotalBytesLimit(kTotalBytesLimit, -1);
  ResetCaches();
  uint32_t version;
  if (!delta_.ReadVarint32(&version) || version != kFormatVersion) Fail();
}

DeltaDecoder::~DeltaDecoder() = default;

bool DeltaDecoder::Fail() {
  failed_ = true;
  return false;
}

void DeltaDecoder::ResetCaches() {
  std::fill(std::begin(near_), std::end(near_), 0);
  std::fill(std::begin(same_), std::end(same_), 0);
  next_near_ = 0;
}

bool DeltaDecoder::ReadBytes(CodedInputStream* stream, uint32_t n, std::vector<char>* buffer) {
  if (n > static_cast<uint32_t>(INT_MAX)) return false;
  size_t have = 0;
  while (have < n) {
    // The step doubles what has arrived: 200000 bytes come as 65536, 65536 and 68928. A stream
    // that ends early therefore stops the growth.
    const size_t step = std::min<size_t>(n - have, std::max(kMinReadStep, have));
    if (buffer->size() < have + step) buffer->resize(have + step);
    if (!stream->ReadRaw(buffer->data() + have, static_cast<int>(step))) return false;
    have += step;
  }
  return true;
}

bool DeltaDecoder::ReadSegment(uint32_t skip, uint32_t length) {
  if (skip > static_cast<uint32_t>(INT_MAX)) return false;
  // The coded stream lives only while the segment is read: its end gives back what it
  // buffered beyond the segment, so that no byte of the source is held between calls and
  // nothing is left to give back when the decoder is destroyed.
  CodedInputStream source(source_);
  // Each window makes a new coded stream, so what earlier windows consumed is subtracted to keep
  // one limit for the whole source.
  source.SetTotalBytesLimit(static_cast<int>(kTotalBytesLimit - source_consumed_), -1);
  const bool read =
      source.Skip(static_cast<int>(skip)) && ReadBytes(&source, length, &segment_);
  source_consumed_ += source.CurrentPosition();
  return read;
}

bool DeltaDecoder::StartWindow() {
  // Both sums are 0 before the first window, so the first call passes. Later calls judge the
  // window just finished, before its state is overwritten.
  if (running_adler_ != expected_adler_) return Fail();
  data_position_ = 0;
  ResetCaches();

  // A delta that has no byte left ends cleanly; a window header cut anywhere is a failure.
  const void* unused_data;
  int unused_size;
  if (!delta_.GetDirectBufferPointer(&unused_data, &unused_size)) {
    ended_ = true;
    return false;
  }
  uint32_t skip, segment_length, checksum, data_length, count;
  if (!delta_.ReadVarint32(&skip) || !delta_.ReadVarint32(&segment_length) ||
      !delta_.ReadLittleEndian32(&checksum) || !delta_.ReadVarint32(&data_length) ||
      !delta_.ReadVarint32(&count)) {
    return Fail();
  }
  if (!ReadSegment(skip, segment_length)) return Fail();
  if (!ReadBytes(&delta_, data_length, &data_)) return Fail();
  // The buffers never shrink between windows, so bounds must be checked against these lengths and
  // not against the vectors' sizes.
  segment_length_ = segment_length;
  data_length_ = data_length;
  window_start_ = total_output_;
  expected_adler_ = checksum;
  // This yields Adler-32's starting value 1, so a window that produces no output must carry the
  // checksum 1.
  running_adler_ = static_cast<uint32_t>(adler32(0, nullptr, 0));
  instructions_left_ = count;
  return true;
}

bool DeltaDecoder::DecodeAddress(uint8_t mode, uint32_t size, uint32_t* address) {
  uint64_t addr;
  uint32_t value;
  if (mode < kDeltaFirstSameMode) {
    if (!delta_.ReadVarint32(&value)) return false;
    if (mode == 0) {
      addr = value;
    } else if (mode == 1) {
      const int64_t here = total_output_ - window_start_;
      // Undoes the zig-zag: value 4 is 2 back, value 5 is -3, which is 3 ahead of the target
      // position.
      const int64_t back = static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
      if (back > here) return false;
      addr = static_cast<uint64_t>(here - back);
    } else {
      addr = uint64_t{near_[mode - kDeltaFirstNearMode]} + value;
    }
  } else if (mode <= kDeltaLastMode) {
    uint8_t b;
    if (!delta_.ReadRaw(&b, 1)) return false;
    // Each mode covers 256 slots: mode 7 with byte 44 reads slot 300, where address 300 was
    // stored.
    addr = same_[(mode - kDeltaFirstSameMode) * 256 + b];
  } else {
    return false;
  }
  // Comparing by subtraction avoids overflow, and the 64-bit addr keeps a near-cache sum from
  // wrapping.
  if (addr > segment_length_ || size > segment_length_ - addr) return false;
  *address = static_cast<uint32_t>(addr);
  // Addresses taken from a cache are entered again too. The encoder has to update its caches in
  // the same way, or later addresses resolve differently.
  near_[next_near_] = *address;
  next_near_ = (next_near_ + 1) % kDeltaNearCacheSize;
  same_[*address % kDeltaSameCacheSize] = *address;
  return true;
}

bool DeltaDecoder::Execute(const char** chunk, int* length) {
  Pending& in = current_;
  if (!in.size_known) {
    if (in.size == 0 && !delta_.ReadVarint32(&in.size)) return false;
    in.size_known = true;
  }
  switch (in.op) {
    case DeltaOp::kAdd:
      // data_position_ never passes data_length_, so the subtraction cannot wrap. ReadBytes has
      // capped the data length at INT_MAX, so the size also fits an int.
      if (in.size > data_length_ - data_position_) return false;
      *chunk = data_.data() + data_position_;
      *length = static_cast<int>(in.size);
      data_position_ += in.size;
      current_ = Pending();
      return true;
    case DeltaOp::kRun: {
      if (data_position_ >= data_length_) return false;
      const int n = static_cast<int>(std::min<uint32_t>(in.size, kRunChunk));
      std::memset(run_buffer_, data_[data_position_], static_cast<size_t>(n));
      in.size -= static_cast<uint32_t>(n);
      // Every chunk of a RUN needs the same data byte, so it is consumed only with the last one. A
      // RUN of size 0 still uses up its byte.
      if (in.size == 0) {
        ++data_position_;
        current_ = Pending();
      }
      *chunk = run_buffer_;
      *length = n;
      return true;
    }
    case DeltaOp::kCopy: {
      uint32_t address;
      if (!DecodeAddress(in.mode, in.size, &address)) return false;
      *chunk = segment_.data() + address;
      *length = static_cast<int>(in.size);
      current_ = Pending();
      return true;
    }
    case DeltaOp::kNone:
      break;
  }
  return false;
}

bool DeltaDecoder::Next(const void** data, int* size) {
  if (failed_ || ended_) return false;
  if (backed_up_ > 0) {
    // After a chunk of 600 and a BackUp of 100, this moves on by 500 and hands out the last 100
    // again. Those bytes were already counted and summed, so neither total changes.
    chunk_ += last_chunk_ - backed_up_;
    last_chunk_ = backed_up_;
    backed_up_ = 0;
    *data = chunk_;
    *size = last_chunk_;
    return true;
  }
  last_chunk_ = 0;
  for (;;) {
    if (current_.op == DeltaOp::kNone) {
      if (second_.op != DeltaOp::kNone) {
        current_ = second_;
        second_ = Pending();
      } else if (instructions_left_ > 0) {
        uint8_t opcode;
        if (!delta_.ReadRaw(&opcode, 1)) return Fail();
        --instructions_left_;
        const DeltaCode& code = DeltaCodeTable()[opcode];
        current_ = Pending{code.first.op, code.first.size, code.first.mode};
        second_ = Pending{code.second.op, code.second.size, code.second.mode};
        if (current_.op == DeltaOp::kNone) return Fail();
      } else if (!StartWindow()) {
        return false;
      }
      continue;
    }
    const char* chunk;
    int length;
    if (!Execute(&chunk, &length)) return Fail();
    // An instruction of size 0 is valid but gives nothing to hand out.
    if (length == 0) continue;
    running_adler_ = static_cast<uint32_t>(
        adler32(running_adler_, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(length)));
    // Advanced only after Execute, because mode 1 addresses count from where the instruction's own
    // output begins.
    total_output_ += length;
    chunk_ = chunk;
    last_chunk_ = length;
    *data = chunk;
    *size = length;
    return true;
  }
}

void DeltaDecoder::BackUp(int count) {
  if (failed_) return;
  if (count < 0 || backed_up_ > 0 || count > last_chunk_) {
    Fail();
    return;
  }
  backed_up_ = count;
}

bool DeltaDecoder::Skip(int count) { return SkipByReading(this, count); }

}  // namespace zud

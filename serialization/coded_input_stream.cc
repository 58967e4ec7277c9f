/*
 * Fetches chunks from the source and decodes from the window between buffer_ and buffer_end_, with
 * fast paths for items that lie whole inside it and slower ones that call Refresh where a chunk
 * ends. total_bytes_read_ is the position at the end of the fetched chunk, including any part
 * hidden behind a limit. A changed limit takes effect through RecomputeBufferLimits, which moves
 * buffer_end_ so that the readers need not test limits themselves. Refresh replaces the window, so
 * it must be called only when the window is used up. Limits nest: PopLimit needs the value that
 * the matching PushLimit returned.
 */
#include "serialization/coded_input_stream.h"

#include <algorithm>

#include "serialization/runtime_support.h"

namespace zud {
namespace {

// A varint carries 7 bits a byte, so 64 bits need 10 bytes and 32 bits need 5.
constexpr int kMaxVarintBytes = 10;
constexpr int kMaxVarint32Bytes = 5;
// The threshold value that records that the warning has been given.
constexpr int kWarningGiven = -2;

constexpr char kLimitAdvice[] =
    " bytes).  To increase the limit (or to disable these warnings), see "
    "CodedInputStream::SetTotalBytesLimit() in vexora/quernet/io/coded_stream.h.";

}  // namespace

CodedInputStream::CodedInputStream(ZeroCopyInputStream* input) : input_(input) { Refresh(); }

CodedInputStream::CodedInputStream(const uint8_t* buffer, int size) {
  size = std::max(size, 0);
  buffer_ = size > 0 ? buffer : nullptr;
  buffer_end_ = size > 0 ? buffer + size : nullptr;
  total_bytes_read_ = size;
  // With the limit at the end of the array, Refresh returns false there before it looks for a
  // source.
  current_limit_ = size;
}

CodedInputStream::~CodedInputStream() {
  if (input_ != nullptr) BackUpInputToCurrentPosition();
  if (total_bytes_warning_threshold_ == kWarningGiven) {
    ZUD_RUNTIME_RECORD(WARNING) << "The total number of bytes read was " << total_bytes_read_;
  }
}

void CodedInputStream::BackUpInputToCurrentPosition() {
  // Three parts go back: the unread window, the bytes hidden behind a limit, and the bytes dropped
  // because positions ran out.
  int backup_bytes = BufferSize() + buffer_size_after_limit_ + overflow_bytes_;
  if (backup_bytes > 0) {
    input_->BackUp(backup_bytes);
    // The overflow bytes were never added to the total, so they are not taken off here.
    total_bytes_read_ -= BufferSize() + buffer_size_after_limit_;
    buffer_end_ = buffer_;
    buffer_size_after_limit_ = 0;
    overflow_bytes_ = 0;
  }
}

void CodedInputStream::RecomputeBufferLimits() {
  // Undoes the previous cut first, so that the new one is measured from the true end of the chunk.
  // With 100 bytes fetched and a limit of 30, 70 are hidden; if the limit rises to 80, the end
  // moves forward by 70 and then back by 20.
  if (buffer_end_ != nullptr) buffer_end_ += buffer_size_after_limit_;
  int closest_limit = std::min(current_limit_, total_bytes_limit_);
  if (closest_limit < total_bytes_read_) {
    buffer_size_after_limit_ = total_bytes_read_ - closest_limit;
    // With no chunk at hand there is nothing to cut; the count still marks the limit reached.
    if (buffer_end_ != nullptr) buffer_end_ -= buffer_size_after_limit_;
  } else {
    buffer_size_after_limit_ = 0;
  }
}

CodedInputStream::Limit CodedInputStream::PushLimit(int byte_limit) {
  int current_position = CurrentPosition();
  Limit old_limit = current_limit_;
  // Compares by subtraction because the sum could overflow an int. A negative or too large count
  // sets no limit of its own, and the minimum below still keeps the enclosing one. At position 100
  // a count of 50 gives 150, or 120 when the outer limit is 120.
  if (byte_limit >= 0 && byte_limit <= INT_MAX - current_position) {
    current_limit_ = current_position + byte_limit;
  } else {
    current_limit_ = INT_MAX;
  }
  current_limit_ = std::min(current_limit_, old_limit);
  RecomputeBufferLimits();
  return old_limit;
}

void CodedInputStream::PopLimit(Limit limit) {
  current_limit_ = limit;
  RecomputeBufferLimits();
  // The end that was seen belonged to the inner message and must not pass for the end of the outer
  // one. DecrementRecursionDepthAndPopLimit therefore reads the flag before it pops.
  legitimate_message_end_ = false;
}

CodedInputStream::Limit CodedInputStream::ReadLengthAndPushLimit() {
  uint32_t length;
  return PushLimit(ReadVarint32(&length) ? static_cast<int>(length) : 0);
}

int CodedInputStream::BytesUntilLimit() const {
  if (current_limit_ == INT_MAX) return -1;
  return current_limit_ - CurrentPosition();
}

int CodedInputStream::BytesUntilTotalBytesLimit() const {
  if (total_bytes_limit_ == INT_MAX) return -1;
  return total_bytes_limit_ - CurrentPosition();
}

void CodedInputStream::SetTotalBytesLimit(int total_bytes_limit, int warning_threshold) {
  total_bytes_limit_ = std::max(CurrentPosition(), total_bytes_limit);
  total_bytes_warning_threshold_ = warning_threshold >= 0 ? warning_threshold : -1;
  RecomputeBufferLimits();
}

void CodedInputStream::SetRecursionLimit(int limit) {
  // Moves the budget by the same amount as the limit, so levels already in use stay counted: 3
  // levels deep with a budget of 97 of 100, a new limit of 50 leaves 47.
  recursion_budget_ += limit - recursion_limit_;
  recursion_limit_ = limit;
}

bool CodedInputStream::Refresh() {
  // No further chunk may be fetched when the present one was cut at a limit, when positions have
  // run out, or when a pushed limit falls exactly at the end of the chunk.
  if (buffer_size_after_limit_ > 0 || overflow_bytes_ > 0 ||
      total_bytes_read_ == current_limit_) {
    // Stopping at a pushed limit is normal and stays silent. The error is recorded when the total
    // limit was reached and is not also the pushed one.
    if (total_bytes_read_ - buffer_size_after_limit_ >= total_bytes_limit_ &&
        total_bytes_limit_ != current_limit_) {
      ZUD_RUNTIME_RECORD(ERROR)
          << "A protocol message was rejected because it was too big (more than "
          << total_bytes_limit_ << kLimitAdvice;
    }
    return false;
  }
  // Both "no warning" (-1) and "already given" are negative, so the warning is recorded once per
  // threshold set.
  if (total_bytes_warning_threshold_ >= 0 &&
      total_bytes_read_ >= total_bytes_warning_threshold_) {
    ZUD_RUNTIME_RECORD(WARNING)
        << "Reading dangerously large protocol message.  If the message turns out to be "
           "larger than "
        << total_bytes_limit_
        << " bytes, parsing will be halted for security reasons.  To increase the limit (or "
           "to disable these warnings), see CodedInputStream::SetTotalBytesLimit() in "
           "vexora/quernet/io/coded_stream.h.";
    total_bytes_warning_threshold_ = kWarningGiven;
  }
  const void* void_buffer;
  int buffer_size;
  // A source may return an empty chunk without being at its end, so the loop asks again until it
  // gets bytes or a failure.
  do {
    if (input_ == nullptr || !input_->Next(&void_buffer, &buffer_size)) {
      buffer_ = nullptr;
      buffer_end_ = nullptr;
      return false;
    }
  } while (buffer_size == 0);
  ZUD_RUNTIME_CHECK_GE(buffer_size, 0);
  buffer_ = static_cast<const uint8_t*>(void_buffer);
  buffer_end_ = buffer_ + buffer_size;
  // With INT_MAX - 10 bytes read and a chunk of 30, 10 bytes stay in the window and 20 are counted
  // as overflow, to be given back to the source later.
  if (total_bytes_read_ <= INT_MAX - buffer_size) {
    total_bytes_read_ += buffer_size;
  } else {
    // Positions are int: the bytes past 2^31 - 1 are dropped.
    overflow_bytes_ = total_bytes_read_ - (INT_MAX - buffer_size);
    buffer_end_ -= overflow_bytes_;
    total_bytes_read_ = INT_MAX;
  }
  RecomputeBufferLimits();
  return true;
}

bool CodedInputStream::GetDirectBufferPointer(const void** data, int* size) {
  if (BufferSize() == 0 && !Refresh()) return false;
  *data = buffer_;
  *size = BufferSize();
  return true;
}

bool CodedInputStream::ReadRaw(void* buffer, int size) {
  if (size < 0) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int current = BufferSize();
  // Takes what the window holds, then refreshes; `size` shrinks to what is still to be copied.
  // Advance must come before Refresh, which expects an empty window.
  while (current < size) {
    if (current > 0) {
      memcpy(out, buffer_, current);
      out += current;
      size -= current;
      Advance(current);
    }
    if (!Refresh()) return false;
    current = BufferSize();
  }
  // A zero-byte read can arrive here with a null window, which must not be passed to memcpy.
  if (size > 0) memcpy(out, buffer_, size);
  Advance(size);
  return true;
}

bool CodedInputStream::ReadString(std::string* buffer, int size) {
  if (size < 0) return false;
  if (BufferSize() >= size) {
    buffer->resize(size);
    if (size > 0) {
      memcpy(&(*buffer)[0], buffer_, size);
      Advance(size);
    }
    return true;
  }
  buffer->clear();
  int closest_limit = std::min(current_limit_, total_bytes_limit_);
  if (closest_limit != INT_MAX) {
    int bytes_to_limit = closest_limit - CurrentPosition();
    if (bytes_to_limit > 0 && size > 0 && size <= bytes_to_limit) buffer->reserve(size);
  }
  int current;
  // Appends only bytes that have really arrived, so the string grows with the input and not with
  // the size claimed for it.
  while ((current = BufferSize()) < size) {
    if (current > 0) {
      buffer->append(reinterpret_cast<const char*>(buffer_), current);
      size -= current;
      Advance(current);
    }
    if (!Refresh()) return false;
  }
  buffer->append(reinterpret_cast<const char*>(buffer_), size);
  Advance(size);
  return true;
}

bool CodedInputStream::Skip(int count) {
  if (count < 0) return false;
  int original_buffer_size = BufferSize();
  if (count <= original_buffer_size) {
    Advance(count);
    return true;
  }
  if (buffer_size_after_limit_ > 0) {
    // The chunk ends at a limit: everything up to it is skipped, the rest cannot be.
    Advance(original_buffer_size);
    return false;
  }
  count -= original_buffer_size;
  // Nothing is hidden behind a limit at this point, so once the window is dropped
  // total_bytes_read_ is the current position and SkipOnInput can simply add to it.
  buffer_ = nullptr;
  buffer_end_ = nullptr;
  int closest_limit = std::min(current_limit_, total_bytes_limit_);
  int bytes_until_limit = closest_limit - total_bytes_read_;
  // At position 90 with a limit of 100, skipping 25 moves 10 bytes to the limit and then fails.
  if (bytes_until_limit < count) {
    if (bytes_until_limit > 0) SkipOnInput(bytes_until_limit);
    return false;
  }
  return SkipOnInput(count);
}

bool CodedInputStream::SkipOnInput(int count) {
  if (input_ == nullptr) return false;
  // The position follows what the source really skipped, also when it ended first.
  int64_t before = input_->ByteCount();
  bool ok = input_->Skip(count);
  int64_t skipped = std::clamp<int64_t>(input_->ByteCount() - before, 0, count);
  total_bytes_read_ += static_cast<int>(skipped);
  return ok;
}

// Has no bounds checks, so the caller must make sure that the loop ends inside the window. buffer_
// moves only on success, and on failure the caller sets the value.
bool CodedInputStream::ReadVarint32InPlace(uint32_t* value) {
  const uint8_t* ptr = buffer_;
  uint32_t result = 0;
  uint32_t b;
  for (int i = 0; i < kMaxVarint32Bytes; ++i) {
    b = ptr[i];
    // The lowest 7 bits come first: the bytes AC 02 (hex) give 44 + (2 << 7) = 300. Of the fifth
    // byte only the low 4 bits fit.
    result |= (b & 0x7F) << (7 * i);
    if (b < 0x80) {
      buffer_ = ptr + i + 1;
      *value = result;
      return true;
    }
  }
  // More than 32 bits: the writer sign-extends negative int32 to 10 bytes; the high bits
  // fall away, but the varint must end by its tenth byte.
  for (int i = kMaxVarint32Bytes; i < kMaxVarintBytes; ++i) {
    if (ptr[i] < 0x80) {
      buffer_ = ptr + i + 1;
      *value = result;
      return true;
    }
  }
  return false;
}

bool CodedInputStream::ReadVarint64InPlace(uint64_t* value) {
  const uint8_t* ptr = buffer_;
  uint64_t result = 0;
  for (int i = 0; i < kMaxVarintBytes; ++i) {
    uint64_t b = ptr[i];
    // The tenth byte is shifted by 63, so only its lowest bit is kept.
    result |= (b & 0x7F) << (7 * i);
    if (b < 0x80) {
      buffer_ = ptr + i + 1;
      *value = result;
      return true;
    }
  }
  return false;
}

// Decodes byte by byte across chunks. Bytes are consumed as they are read, so a failure leaves the
// position inside the varint, unlike the in-place versions.
bool CodedInputStream::ReadVarint64Slow(uint64_t* value) {
  uint64_t result = 0;
  int count = 0;
  uint32_t b;
  do {
    if (count == kMaxVarintBytes) {
      *value = 0;
      return false;
    }
    // A loop and not a single test, because Refresh can succeed with an empty window when the new
    // chunk begins exactly at the total limit. The next call then fails.
    while (buffer_ == buffer_end_) {
      if (!Refresh()) {
        *value = 0;
        return false;
      }
    }
    b = *buffer_;
    result |= static_cast<uint64_t>(b & 0x7F) << (7 * count);
    Advance(1);
    ++count;
  } while (b & 0x80);
  *value = result;
  return true;
}

bool CodedInputStream::ReadVarint32(uint32_t* value) {
  if (buffer_ < buffer_end_ && *buffer_ < 0x80) {
    *value = *buffer_;
    Advance(1);
    return true;
  }
  // Ten buffered bytes cover the longest varint, and a last byte below 0x80 ends whichever varint
  // reaches it. Either way the unchecked decoder stays inside the window.
  if (BufferSize() >= kMaxVarintBytes || (buffer_ < buffer_end_ && buffer_end_[-1] < 0x80)) {
    if (ReadVarint32InPlace(value)) return true;
    *value = UINT32_MAX;
    return false;
  }
  uint64_t result;
  if (!ReadVarint64Slow(&result)) {
    *value = UINT32_MAX;
    return false;
  }
  *value = static_cast<uint32_t>(result);
  return true;
}

bool CodedInputStream::ReadVarint64(uint64_t* value) {
  if (buffer_ < buffer_end_ && *buffer_ < 0x80) {
    *value = *buffer_;
    Advance(1);
    return true;
  }
  if (BufferSize() >= kMaxVarintBytes || (buffer_ < buffer_end_ && buffer_end_[-1] < 0x80)) {
    if (ReadVarint64InPlace(value)) return true;
    *value = 0;
    return false;
  }
  return ReadVarint64Slow(value);
}

bool CodedInputStream::ReadLittleEndian32(uint32_t* value) {
  uint8_t bytes[4];
  const uint8_t* ptr;
  // `ptr` still points at the four bytes after Advance, which moves buffer_ but leaves the chunk
  // in place. Fewer than four go through ReadRaw, which joins the pieces from several chunks.
  if (BufferSize() >= 4) {
    ptr = buffer_;
    Advance(4);
  } else {
    if (!ReadRaw(bytes, 4)) return false;
    ptr = bytes;
  }
  *value = static_cast<uint32_t>(ptr[0]) | static_cast<uint32_t>(ptr[1]) << 8 |
           static_cast<uint32_t>(ptr[2]) << 16 | static_cast<uint32_t>(ptr[3]) << 24;
  return true;
}

bool CodedInputStream::ReadLittleEndian64(uint64_t* value) {
  uint8_t bytes[8];
  const uint8_t* ptr;
  if (BufferSize() >= 8) {
    ptr = buffer_;
    Advance(8);
  } else {
    if (!ReadRaw(bytes, 8)) return false;
    ptr = bytes;
  }
  uint64_t result = 0;
  // Starts from the last byte, the most significant, and builds the value by shifts, so the host's
  // byte order and the alignment of the data do not matter.
  for (int i = 7; i >= 0; --i) result = (result << 8) | ptr[i];
  *value = result;
  return true;
}

// Handles what the inline readers leave over: longer tags, zero bytes and an empty window. Its
// result of 0 covers both an end and bad input, and legitimate_message_end_ tells them apart.
uint32_t CodedInputStream::ReadTagFallback(uint32_t first_byte_or_zero) {
  int buffer_size = BufferSize();
  if (buffer_size >= kMaxVarintBytes || (buffer_size > 0 && buffer_end_[-1] < 0x80)) {
    if (first_byte_or_zero == 0) {
      // A stray zero byte: tag 0, but not a legitimate end of the message.
      Advance(1);
      return 0;
    }
    uint32_t tag;
    return ReadVarint32InPlace(&tag) ? tag : 0;
  }
  if (buffer_size == 0) {
    bool at_limit = buffer_size_after_limit_ > 0 || total_bytes_read_ == current_limit_;
    // A pushed limit below the total limit is the ordinary end of a sub-message, so it is answered
    // without calling Refresh.
    if (at_limit && total_bytes_read_ - buffer_size_after_limit_ < total_bytes_limit_) {
      legitimate_message_end_ = true;
      return 0;
    }
    if (!Refresh()) {
      int position_reached = total_bytes_read_ - buffer_size_after_limit_;
      // The end of the source counts as a proper end, but being stopped by the total limit does
      // not, unless a pushed limit lies at the same position.
      legitimate_message_end_ =
          position_reached < total_bytes_limit_ || current_limit_ == total_bytes_limit_;
      return 0;
    }
  }
  // The tag may continue in the next chunk, so it is read with the decoder that can refresh
  // between bytes.
  uint64_t tag;
  return ReadVarint64Slow(&tag) ? static_cast<uint32_t>(tag) : 0;
}

}  // namespace zud

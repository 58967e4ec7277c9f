/*
 * Turns a packed file, or bytes the caller holds, into named float tensors that point straight at
 * the packed data without copying it. Map and OverBytes differ in where the bytes come from, then
 * both hand over to BindEntries, which has ParseTensorPack check the whole range before it makes a
 * tensor. owns_mapping_ decides whether Unmap and DropPages touch the memory at all. Map fills
 * fd_, length_ and mapped_ as its steps succeed, so the destructor can release a half-finished
 * open. Failures travel as an EngineCheck, fatal in the public constructor and a Status from Open
 * and OverBytes.
 */
#include "learning/wharle/tensor_pack.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/logging.h"
#include "base/port/regular_file.h"
#include "learning/wharle/detail_codes.h"

namespace zud {
namespace wharle {
namespace {

constexpr size_t kEntryHeaderSize = 28;

// Copies the bytes because p may be unaligned: an entry header starts right where the previous
// data ended. The value comes out in the host's byte order.
uint32_t LoadU32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

EngineCheck PackFault(int detail, const std::string& text, int line) {
  return EngineCheck::Failed(detail, text, kTensorPackSource, line);
}

std::string EntryName(size_t index, const std::string* name) {
  std::string text = "tensor pack entry " + std::to_string(index);
  if (name != nullptr) text += " (\"" + *name + "\")";
  return text;
}

}  // namespace

EngineCheck ParseTensorPack(const uint8_t* data, size_t length,
                            std::vector<TensorPackEntry>* entries) {
  entries->clear();
  // 8 bytes of magic number and 4 of count; an empty input ends here too, before data is read.
  if (length < 12) return PackFault(kPackTruncated, "tensor pack header cut short", __LINE__);
  uint64_t magic_number;
  std::memcpy(&magic_number, data, sizeof(magic_number));
  if (magic_number != kTensorPackHeaderMagic) {
    return PackFault(kPackHeaderMagic,
                     "Check failed: magic_number == kTensorPackHeaderMagic Magic number "
                     "incorrect. Are you reading & writing between architectures with different "
                     "endianness?",
                     __LINE__);
  }
  const uint32_t count = LoadU32(data + 8);
  // p never exceeds length from here on, so length - p cannot wrap. Each check below compares a
  // size with that remainder rather than adding it to p, which could overflow.
  size_t p = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (length - p < kEntryHeaderSize) {
      return PackFault(kPackTruncated, EntryName(i, nullptr) + ": header past the end", __LINE__);
    }
    if (LoadU32(data + p) != kTensorHeaderMagic) {
      return PackFault(kPackEntryMagic,
                       "Check failed: magic_number == kTensorHeaderMagic " + EntryName(i, nullptr),
                       __LINE__);
    }
    TensorPackEntry entry;
    const uint32_t name_length = LoadU32(data + p + 4);
    entry.data_size = LoadU32(data + p + 8);
    const uint32_t dims[4] = {LoadU32(data + p + 12), LoadU32(data + p + 16),
                              LoadU32(data + p + 20), LoadU32(data + p + 24)};
    p += kEntryHeaderSize;
    if (length - p < name_length) {
      return PackFault(kPackTruncated, EntryName(i, nullptr) + ": name past the end", __LINE__);
    }
    entry.name.assign(reinterpret_cast<const char*>(data + p), name_length);
    p += name_length;
    // The outer % 16 turns a full 16 into 0. With a 5-byte name in the first entry p is 12 + 28 +
    // 5 = 45, so 3 bytes are skipped to reach 48; a p of 48 skips none.
    const size_t padding = (16 - p % 16) % 16;
    // The padding is tested first so that the second subtraction cannot wrap.
    if (length - p < padding || length - p - padding < entry.data_size) {
      return PackFault(kPackTruncated, EntryName(i, &entry.name) + ": data past the end",
                       __LINE__);
    }
    p += padding;
    for (uint32_t dim : dims) {
      if (dim > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return PackFault(kPackShape, EntryName(i, &entry.name) + ": negative dimension",
                         __LINE__);
      }
    }
    entry.shape = {static_cast<int>(dims[0]), static_cast<int>(dims[1]),
                   static_cast<int>(dims[2]), static_cast<int>(dims[3])};
    const int64_t elements = ShapeElementCount(dims[0], dims[1], dims[2], dims[3]);
    if (elements > std::numeric_limits<int32_t>::max()) {
      return PackFault(kPackShape, EntryName(i, &entry.name) + ": too many elements", __LINE__);
    }
    // Compared in 64 bits: 4 × 2147483647 does not fit in 32. Surplus data is accepted, and p
    // moves by data_size, not by the shape.
    if (static_cast<uint64_t>(entry.data_size) < 4 * static_cast<uint64_t>(elements)) {
      return PackFault(kPackDataSize, EntryName(i, &entry.name) + ": data smaller than its shape",
                       __LINE__);
    }
    entry.data_offset = p;
    p += entry.data_size;
    entries->push_back(std::move(entry));
  }
  // A count of 0 is valid only when the pack is exactly 12 bytes long.
  if (p != length) {
    return PackFault(kPackTrailingBytes, "Check failed: p == mmapped_array_ + length_ ",
                     __LINE__);
  }
  return EngineCheck();
}

EngineCheck TensorPack::Map(const std::string& path) {
  // Only a regular file: a FIFO would block the open, and a device cannot be mapped as a file.
  fd_ = OpenRegularFile(path.c_str());
  if (fd_ == -1) {
    return PackFault(kPackOpen,
                     errno == kNotRegularFileError
                         ? "Check failed: fd_ != -1 the tensor pack is not a regular file"
                         : "Check failed: fd_ != -1 ",
                     __LINE__);
  }
  struct stat sb;
  if (fstat(fd_, &sb) == -1) {
    return PackFault(kPackStat, "Check failed: fstat(fd_, &sb) != -1 ", __LINE__);
  }
  if (sb.st_size <= 0 || static_cast<uint64_t>(sb.st_size) > std::numeric_limits<size_t>::max()) {
    // mmap refuses an empty file.
    return PackFault(kPackMap, "Check failed: mmapped_array_ != ((void *)-1) ", __LINE__);
  }
  length_ = static_cast<size_t>(sb.st_size);
  void* mapped = mmap(nullptr, length_, PROT_READ, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) {
    return PackFault(kPackMap, "Check failed: mmapped_array_ != ((void *)-1) ", __LINE__);
  }
  // Stored only once it is known to be valid, so Unmap never hands MAP_FAILED to munmap.
  mapped_ = mapped;
  if (madvise(mapped_, length_, MADV_RANDOM) != 0) {
    return PackFault(kPackAdvise, "Check failed: madvise(mmapped_array_, length_, 1) == 0 ",
                     __LINE__);
  }
  // Entry offsets are multiples of 16 from the start, so an aligned start aligns the data of every
  // tensor.
  if ((reinterpret_cast<uintptr_t>(mapped_) & 0xf) != 0) {
    return PackFault(kPackAlignment,
                     "Check failed: reinterpret_cast<uintptr_t>(p) & 0xf == 0 ", __LINE__);
  }
  return BindEntries();
}

EngineCheck TensorPack::BindEntries() {
  std::vector<TensorPackEntry> entries;
  const auto* bytes = static_cast<const uint8_t*>(mapped_);
  ZUD_RETURN_IF_CHECK_FAILED(ParseTensorPack(bytes, length_, &entries));
  for (const TensorPackEntry& entry : entries) {
    if (tensors_.count(entry.name) != 0) continue;  // the first of a repeated name stays
    // The mapping is read-only; the tensor never writes through its data.
    auto* values = reinterpret_cast<float*>(const_cast<uint8_t*>(bytes + entry.data_offset));
    tensors_[entry.name] = std::make_unique<Tensor<float>>(
        values, entry.shape.batch, entry.shape.height, entry.shape.width, entry.shape.depth);
  }
  return EngineCheck();
}

TensorPack::TensorPack(const std::string& path) { Map(path).DieIfFailed(); }

StatusOr<std::unique_ptr<TensorPack>> TensorPack::Open(const std::string& path) {
  std::unique_ptr<TensorPack> pack(new TensorPack);
  const EngineCheck check = pack->Map(path);
  if (!check.ok()) return check.ToStatus();
  return pack;
}

StatusOr<std::unique_ptr<TensorPack>> TensorPack::OverBytes(const uint8_t* data, size_t length) {
  std::unique_ptr<TensorPack> pack(new TensorPack);
  // Set before the first return below, so that the destructor leaves the caller's memory mapped.
  pack->owns_mapping_ = false;
  pack->mapped_ = const_cast<uint8_t*>(data);
  pack->length_ = length;
  if ((reinterpret_cast<uintptr_t>(data) & 0xf) != 0) {
    return Status(kCodeFailure, kPackAlignment);
  }
  const EngineCheck check = pack->BindEntries();
  if (!check.ok()) return check.ToStatus();
  return pack;
}

void TensorPack::Unmap() {
  // The tensors go first because they point into the mapping.
  tensors_.clear();
  if (!owns_mapping_) return;
  if (mapped_ != nullptr) {
    const int errc = munmap(mapped_, length_);
    CHECK_AT(kTensorPackSource, __LINE__, errc == 0);
    mapped_ = nullptr;
  }
  // Separate from the mapping, as Map can fail with the file open and nothing mapped.
  if (fd_ != -1) {
    CHECK_AT(kTensorPackSource, __LINE__, close(fd_) == 0);
    fd_ = -1;
  }
}

TensorPack::~TensorPack() { Unmap(); }

void TensorPack::DropPages() const {
  // The caller's bytes may be ordinary heap memory, whose contents MADV_DONTNEED could discard on
  // Linux.
  if (!owns_mapping_) return;
  if (madvise(mapped_, length_, MADV_DONTNEED) != 0) {
    LOG_AT(kTensorPackSource, __LINE__, FATAL)
        << "Check failed: madvise(mmapped_array_, length_, 4) == 0 ";
  }
}

}  // namespace wharle
}  // namespace zud

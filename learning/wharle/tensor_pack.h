// TensorPack: a graph's parameter tensors in a file of their own, mapped read-only and shared,
// each tensor a non-owning float Tensor over its data in the mapping.
//
// File layout (little-endian, 16-byte aligned data):
//
//   offset 0   u64 0xD54D78D841B48D48 (kTensorPackHeaderMagic)
//          8   u32 entry count
//         12   entries, one after another:
//              +0  u32 0x858A2B79 (kTensorHeaderMagic)   +4 u32 name length n
//              +8  u32 data size d   +12 batch  +16 height  +20 width  +24 depth (u32 each)
//              +28 n name bytes, zero padding to the next file offset that is a multiple of 16
//              d data bytes: batch · height · width · depth floats; the next entry follows
//   the last entry ends exactly at the end of the file; of a name given twice the first wins.
//
// Every entry is checked against the file before anything is read (ParseTensorPack): headers,
// names and data inside the file, the data at least 4 × the element count, no overflow. The
// mapping lives as long as the pack; the tensors must not outlive it. Read-only after opening,
// so any thread may read it.
#ifndef ZUD_LEARNING_WHARLE_TENSOR_PACK_H_
#define ZUD_LEARNING_WHARLE_TENSOR_PACK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/tensor.h"
#include "util/statusor.h"

namespace zud {
namespace wharle {

inline constexpr char kTensorPackSource[] = "calyxen/learning/wharle/tensor_pack";
inline constexpr uint64_t kTensorPackHeaderMagic = 0xD54D78D841B48D48ull;
inline constexpr uint32_t kTensorHeaderMagic = 0x858A2B79u;

// One entry as the file holds it.
struct TensorPackEntry {
  std::string name;
  TensorShape shape;
  size_t data_offset = 0;  // from the start of the file, a multiple of 16
  uint32_t data_size = 0;
};

// Walks a pack held in `length` bytes at `data` (whose start counts as file offset 0) and lists
// its entries in file order, repeated names included. Fails naming the entry (its index and,
// once read, its name) on the first check it fails.
EngineCheck ParseTensorPack(const uint8_t* data, size_t length,
                            std::vector<TensorPackEntry>* entries);

class TensorPack {
 public:
  // Opens and maps `path`; any failure is fatal.
  explicit TensorPack(const std::string& path);
  // The same with failures as a Status (detail_codes.h, kPack...).
  static StatusOr<std::unique_ptr<TensorPack>> Open(const std::string& path);
  // A pack over `length` bytes at `data`, which must be 16-byte aligned and outlive the pack;
  // walked exactly as a mapped file is. For packs already in memory (tests, fuzzing).
  static StatusOr<std::unique_ptr<TensorPack>> OverBytes(const uint8_t* data, size_t length);
  TensorPack(const TensorPack&) = delete;
  TensorPack& operator=(const TensorPack&) = delete;
  // Unmaps and closes; fatal when either fails.
  ~TensorPack();

  // The tensors by name: non-owning, pointing into the mapping.
  const std::unordered_map<std::string, std::unique_ptr<Tensor<float>>>& tensors() const {
    return tensors_;
  }
  // Tells the kernel the mapping's pages are not needed now (they are read in again on use);
  // fatal when madvise fails.
  void DropPages() const;
  const void* mapping() const { return mapped_; }
  size_t length() const { return length_; }

 private:
  TensorPack() = default;
  EngineCheck Map(const std::string& path);
  // Binds the tensors to the entries of the bytes at mapped_.
  EngineCheck BindEntries();
  void Unmap();

  int fd_ = -1;
  bool owns_mapping_ = true;  // false: bytes the caller keeps
  void* mapped_ = nullptr;
  size_t length_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Tensor<float>>> tensors_;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_TENSOR_PACK_H_

// MemBlock: a read-only view of a block of bytes whose storage the block object keeps alive,
// with operations that lock the block's pages into memory, unlock them and pre-fault them.
//
// The kinds differ only in what they own: a string they took over (StringMemBlock), memory that
// stays the caller's (BorrowedMemBlock), a shared reference to the storage (SharedMemBlock,
// optionally with a companion object it owns), or a pinned entry of a block cache
// (CachedMemBlock, memblock_cache.h). Destroying a block of any kind first unlocks the pages it
// locked.
//
// A block is not shared between threads while it is shrunk or locked.
#ifndef ZUD_STRINGS_MEMBLOCK_H_
#define ZUD_STRINGS_MEMBLOCK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "strings/page_locker.h"

namespace zud {

class MemBlock {
 public:
  MemBlock(const MemBlock&) = delete;
  MemBlock& operator=(const MemBlock&) = delete;
  // Unlocks what is still locked.
  virtual ~MemBlock();

  // The visible bytes.
  const char* data() const { return data_; }
  size_t length() const { return length_; }
  // Bytes locked, counted from the start of the storage.
  size_t locked_bytes() const { return locked_; }

  // Hides the first or last `n` visible bytes; `n` above length() is fatal. The lockable range
  // stays the storage as created.
  void remove_prefix(size_t n);
  void remove_suffix(size_t n);

  // Locks whole pages of the storage from its start, up to `limit` bytes when `limit` is below
  // the storage's length (all ones for no limit), in pieces of `chunk` bytes rounded up to pages
  // (0 for one piece), and stops when less than a page remains to lock: a piece may end in a
  // partial page, but a partial page alone is never locked. Returns true when everything asked
  // for is locked. On a failure without `retry`, or one other than ENOMEM,
  // unlocks everything and returns false. With `retry`, ENOMEM shrinks the piece to nine tenths
  // (rounded up to pages), at most 9 times and not below 10 pages; then returns whether
  // anything is locked.
  virtual bool Lock(bool retry, size_t chunk, size_t limit);
  // Unlocks everything locked; a failure of munlock is fatal.
  virtual void Unlock();
  // When nothing is locked, locks the whole storage and at once unlocks it again, bringing its
  // pages into memory. A failed lock is ignored; a failed unlock is fatal.
  virtual void Prefault();
  // (0xFFFFFFFF, storage length + 48).
  virtual std::pair<uint32_t, size_t> footprint() const;

 protected:
  // Views [data, data + length), which is also the lockable storage.
  MemBlock(const char* data, size_t length, const PageLocker* locker);

 private:
  const char* data_;
  size_t length_;
  const char* base_;
  size_t lockable_length_;
  size_t locked_ = 0;
  const PageLocker* locker_;
};

// Owns the string it was given; the view covers all of it.
class StringMemBlock final : public MemBlock {
 public:
  explicit StringMemBlock(std::string bytes, const PageLocker* locker = PosixPageLocker())
      : StringMemBlock(std::make_unique<std::string>(std::move(bytes)), locker) {}
  ~StringMemBlock() override;

 private:
  StringMemBlock(std::unique_ptr<std::string> bytes, const PageLocker* locker);
  std::unique_ptr<std::string> bytes_;
};

// Views memory that stays the caller's and must outlive the block.
class BorrowedMemBlock final : public MemBlock {
 public:
  BorrowedMemBlock(const char* data, size_t length, const PageLocker* locker = PosixPageLocker())
      : MemBlock(data, length, locker) {}
};

// Holds a shared reference to the storage that [data, data + length) lies in.
class SharedMemBlock final : public MemBlock {
 public:
  SharedMemBlock(std::shared_ptr<const void> storage, const char* data, size_t length,
                 const PageLocker* locker = PosixPageLocker())
      : MemBlock(data, length, locker), storage_(std::move(storage)) {}
  ~SharedMemBlock() override;

 private:
  std::shared_ptr<const void> storage_;
};

// A SharedMemBlock that also owns a companion object, destroyed with the block.
template <typename Companion>
class SharedMemBlockWithCompanion final : public MemBlock {
 public:
  SharedMemBlockWithCompanion(std::shared_ptr<const void> storage,
                              std::unique_ptr<Companion> companion, const char* data, size_t length,
                              const PageLocker* locker = PosixPageLocker())
      : MemBlock(data, length, locker),
        storage_(std::move(storage)),
        companion_(std::move(companion)) {}
  ~SharedMemBlockWithCompanion() override { Unlock(); }

  Companion* companion() const { return companion_.get(); }

 private:
  std::shared_ptr<const void> storage_;
  std::unique_ptr<Companion> companion_;
};

}  // namespace zud

#endif  // ZUD_STRINGS_MEMBLOCK_H_

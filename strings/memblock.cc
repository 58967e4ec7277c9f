/*
 * Implements the view and the page locking of a block. The visible range can shrink, while locking
 * works on the storage as created, so an unlock covers the same pages after a prefix was removed.
 * Locked bytes form one run from the start of the storage, and a single count describes them.
 */
#include "strings/memblock.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/logging.h"

namespace zud {
namespace {

// The block's records name the file and lines the system logs for them.
constexpr char kLogFile[] = ".//strings/memblock.cc";
constexpr int kRemovePrefixLine = 32;
constexpr int kRemoveSuffixLine = 38;
constexpr int kUnlockLine = 101;
constexpr int kPrefaultUnlockLine = 118;

// ENOMEM retries: at most this many, and never with pieces below kMinRetryPages pages.
constexpr int kMaxLockRetries = 9;
constexpr size_t kMinRetryPages = 10;

constexpr uint32_t kFootprintTag = 0xFFFFFFFF;
constexpr size_t kFootprintOverhead = 48;

size_t RoundUpToPage(size_t n, size_t page) { return (n + page - 1) / page * page; }

}  // namespace

MemBlock::MemBlock(const char* data, size_t length, const PageLocker* locker)
    : data_(data), length_(length), base_(data), lockable_length_(length), locker_(locker) {}

// Runs the base class version and does nothing when a derived destructor has already unlocked.
MemBlock::~MemBlock() { Unlock(); }

void MemBlock::remove_prefix(size_t n) {
  CHECK_AT(kLogFile, kRemovePrefixLine, n <= length());
  data_ += n;
  length_ -= n;
}

void MemBlock::remove_suffix(size_t n) {
  CHECK_AT(kLogFile, kRemoveSuffixLine, n <= length());
  length_ -= n;
}

bool MemBlock::Lock(bool retry, size_t chunk, size_t limit) {
  const size_t page = locker_->PageSize();
  if (chunk != 0) chunk = RoundUpToPage(chunk, page);
  const size_t end = (limit < lockable_length_ && limit != std::numeric_limits<size_t>::max())
                         ? limit
                         : lockable_length_;
  int attempts = 0;
  for (;;) {
    // With 4096-byte pages, 10000 bytes and a chunk of 4096, two pieces lock 8192 bytes; the
    // remaining 1808 are less than a page, so this counts as done.
    if (page + locked_ > end) return true;
    size_t piece = end - locked_;
    if (chunk != 0 && chunk < piece) piece = chunk;
    const int err = locker_->Lock(base_ + locked_, piece);
    if (err == 0) {
      locked_ += piece;
      continue;
    }
    if (!retry || err != ENOMEM) {
      // Drops earlier pieces too, including those locked by a previous call.
      Unlock();
      return false;
    }
    ++attempts;
    // Giving up keeps the pieces already locked. Attempts add up over the whole call and are not
    // reset by a success.
    if (attempts > kMaxLockRetries || piece < kMinRetryPages * page) return locked_ > 0;
    // A failed piece of 100 pages is followed by one of 90.
    chunk = RoundUpToPage(piece / 10 * 9, page);
  }
}

void MemBlock::Unlock() {
  if (locked_ == 0) return;
  const int r = locker_->Unlock(base_, locked_);
  CHECK_AT(kLogFile, kUnlockLine, r == 0)
      << " Could not unlock memory " << static_cast<const void*>(base_) << " " << locked_ << " "
      << std::strerror(r);
  locked_ = 0;
}

void MemBlock::Prefault() {
  // Unlocking the whole storage below would also undo locks already held.
  if (locked_ != 0) return;
  if (locker_->Lock(base_, lockable_length_) != 0) return;
  const int r = locker_->Unlock(base_, lockable_length_);
  CHECK_AT(kLogFile, kPrefaultUnlockLine, r == 0)
      << " Could not unlock memory " << static_cast<const void*>(base_) << " " << lockable_length_
      << " " << std::strerror(r);
}

std::pair<uint32_t, size_t> MemBlock::footprint() const {
  return {kFootprintTag, lockable_length_ + kFootprintOverhead};
}

// The string is held by pointer, so its bytes keep their address when ownership moves into the
// member after the base is set up.
StringMemBlock::StringMemBlock(std::unique_ptr<std::string> bytes, const PageLocker* locker)
    : MemBlock(bytes->data(), bytes->size(), locker), bytes_(std::move(bytes)) {}

// The owning kinds unlock before their storage goes, not after.
StringMemBlock::~StringMemBlock() { Unlock(); }

SharedMemBlock::~SharedMemBlock() { Unlock(); }

}  // namespace zud

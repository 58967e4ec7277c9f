// The per-thread error queue of the cryptography and big-number code.
//
// A failing operation returns 0 (or null) and pushes a packed code on the calling thread's
// queue: the library number in bits 24..31 and the reason in bits 0..11. The queue holds the
// 15 newest entries; older ones are overwritten silently. It is best effort: when the
// thread-local storage cannot be had, pushes do nothing and reads return 0.
//
// Thread-safety: every thread has its own queue, so no call takes a lock after the first use
// in a thread. A thread's queue is freed when the thread exits.
#ifndef ZUD_CRYPTO_ERR_H_
#define ZUD_CRYPTO_ERR_H_

#include <cstdint>

namespace zud {

// Library numbers.
constexpr int kErrLibSys = 2;
constexpr int kErrLibBn = 3;
constexpr int kErrLibDigest = 29;
constexpr int kErrLibCipher = 30;

// Reasons shared by every library.
constexpr int kErrReasonMallocFailure = 65;

// Big-number reasons (library 3).
constexpr int kBnReasonArg2LtArg3 = 100;
constexpr int kBnReasonBignumTooLong = 102;
constexpr int kBnReasonExpandOnStaticData = 106;
constexpr int kBnReasonInvalidShift = 109;
constexpr int kBnReasonTooManyTemporaries = 116;

// Cipher reasons (library 30).
constexpr int kCipherReasonAesKeySetupFailed = 100;
constexpr int kCipherReasonBadDecrypt = 101;
constexpr int kCipherReasonBadKeyLength = 102;
constexpr int kCipherReasonBufferTooSmall = 103;
constexpr int kCipherReasonCtrlNotImplemented = 104;
constexpr int kCipherReasonCtrlOperationNotImplemented = 105;
constexpr int kCipherReasonInitializationError = 107;
constexpr int kCipherReasonInvalidNonceSize = 108;
constexpr int kCipherReasonNoCipherSet = 114;
constexpr int kCipherReasonOutputAliasesInput = 115;
constexpr int kCipherReasonTagTooLarge = 116;
constexpr int kCipherReasonTooLarge = 117;
constexpr int kCipherReasonUnsupportedKeySize = 120;

constexpr uint32_t ErrPackError(int library, int reason) {
  return (static_cast<uint32_t>(library) << 24) | (static_cast<uint32_t>(reason) & 0xFFF);
}
constexpr int ErrGetLib(uint32_t packed) { return static_cast<int>(packed >> 24); }
constexpr int ErrGetReason(uint32_t packed) { return static_cast<int>(packed & 0xFFF); }

constexpr uint8_t kErrFlagMallocedData = 16;
constexpr int kErrNumErrors = 16;

// One queued failure.
struct ErrEntry {
  const char* file;  // source file of the push site; a constant string, not owned
  char* data;        // attached text; owned when flags has kErrFlagMallocedData
  uint32_t packed;
  uint16_t line;
  uint8_t flags;
};

// A thread's queue: empty when top == bottom; the newest entry is at top, the oldest at
// bottom + 1 (indexes modulo 16).
struct ERR_STATE {
  ErrEntry errors[kErrNumErrors];
  uint32_t top;
  uint32_t bottom;
  char* to_free;
};

// Pushes (library, reason) on the calling thread's queue. Library 2 with reason 0 records the
// calling thread's errno as the reason. Does nothing when the queue cannot be had.
void ERR_put_error(int library, int reason, const char* file, unsigned line);

// Removes the oldest entry and returns its packed code; 0 when the queue is empty.
uint32_t ERR_get_error();

// The calling thread's queue, created on first use; null when it cannot be created.
ERR_STATE* ERR_get_state();

// Frees the entry's owned text and zeroes the entry.
void err_clear(ErrEntry* entry);

// Clears every entry, frees the state's owned text and the state. Accepts null.
void err_state_free(void* state);

}  // namespace zud

#endif  // ZUD_CRYPTO_ERR_H_

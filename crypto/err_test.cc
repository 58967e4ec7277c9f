/*
 * Checks the packing, ring order, errno capture and per-thread isolation of the error queue, and
 * that thread-local destructors run at thread exit. Tests that push on the main test thread drain
 * its queue first, because that queue outlives a single test and leftovers would be read before
 * the new entries. Tests that need an untouched queue or an exiting thread start one and join it.
 */
#include "crypto/err.h"

#include <cerrno>
#include <thread>

#include "crypto/thread_local.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// Stops at the first 0, which a read returns for an empty queue. The codes pushed here carry a
// non-zero library number, so none of them ends the loop early.
void DrainQueue() {
  while (ERR_get_error() != 0) {
  }
}

TEST(ErrTest, FreshThreadHasEmptyQueueThatGetCreates) {
  std::thread([] {
    // The slot is looked at first, since ERR_get_error itself creates the queue.
    EXPECT_EQ(CRYPTO_get_thread_local(kThreadLocalErr), nullptr);
    EXPECT_EQ(ERR_get_error(), 0u);
    EXPECT_NE(CRYPTO_get_thread_local(kThreadLocalErr), nullptr);
  }).join();
}

TEST(ErrTest, PacksLibraryAndTwelveBitReason) {
  // Reasons 0x1001 and 0x1000 keep only their low 12 bits, 1 and 0, so the excess must not reach
  // the library number.
  struct Case {
    int library, reason;
    uint32_t packed;
  } cases[] = {
      {kErrLibCipher, kCipherReasonBadDecrypt, 30u * (1u << 24) + 101},
      {kErrLibCipher, 0x1001, 30u * (1u << 24) + 1},
      {kErrLibBn, 0xFFF, 3u * (1u << 24) + 0xFFF},
      {kErrLibDigest, 0x1000, 29u * (1u << 24)},
  };
  DrainQueue();
  for (const Case& c : cases) {
    ERR_put_error(c.library, c.reason, "file", 7);
    const uint32_t packed = ERR_get_error();
    EXPECT_EQ(packed, c.packed) << c.reason;
    EXPECT_EQ(ErrGetLib(packed), c.library);
  }
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST(ErrTest, OverflowKeepsTheFifteenNewestInOrder) {
  DrainQueue();
  for (int i = 1; i <= 20; ++i) ERR_put_error(kErrLibBn, i, "file", i);
  // Five of the 20 pushes are overwritten, so reads start at reason 6.
  for (int i = 6; i <= 20; ++i) EXPECT_EQ(ErrGetReason(ERR_get_error()), i);
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST(ErrTest, KeepsFileAndLineOfThePush) {
  DrainQueue();
  static const char kFile[] = "crypto/cipher/aead";
  ERR_put_error(kErrLibCipher, kCipherReasonTooLarge, kFile, 0x12345);
  const ERR_STATE* state = ERR_get_state();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->errors[state->top].file, kFile);
  EXPECT_EQ(state->errors[state->top].line, 0x2345);  // 16 bits kept
  DrainQueue();
}

TEST(ErrTest, SystemLibraryWithReasonZeroRecordsErrno) {
  DrainQueue();
  errno = ENOSPC;
  ERR_put_error(kErrLibSys, 0, "file", 1);
  EXPECT_EQ(ERR_get_error(), ErrPackError(kErrLibSys, ENOSPC));
  // Other libraries keep a zero reason as given.
  errno = EIO;
  ERR_put_error(kErrLibCipher, 0, "file", 1);
  EXPECT_EQ(ERR_get_error(), ErrPackError(kErrLibCipher, 0));
}

TEST(ErrTest, ThreadsHaveSeparateQueues) {
  DrainQueue();
  ERR_put_error(kErrLibCipher, 1, "main", 1);
  std::thread([] {
    EXPECT_EQ(ERR_get_error(), 0u);
    ERR_put_error(kErrLibCipher, 2, "other", 1);
  }).join();
  EXPECT_EQ(ErrGetReason(ERR_get_error()), 1);
  EXPECT_EQ(ERR_get_error(), 0u);
}

int g_destructor_calls = 0;
void* g_destroyed_value = nullptr;
void CountingDestructor(void* value) {
  ++g_destructor_calls;
  g_destroyed_value = value;
}

TEST(ThreadLocalTest, ExitingThreadRunsSlotDestructors) {
  // Static storage lets the captureless lambda use it.
  static int marker;
  g_destructor_calls = 0;
  std::thread([] {
    ERR_put_error(kErrLibCipher, 1, "file", 1);  // the queue is freed by its own destructor
    ASSERT_EQ(CRYPTO_set_thread_local(kThreadLocalSlot2, &marker, CountingDestructor), 1);
    EXPECT_EQ(CRYPTO_get_thread_local(kThreadLocalSlot2), &marker);
  }).join();
  EXPECT_EQ(g_destructor_calls, 1);
  EXPECT_EQ(g_destroyed_value, &marker);
  EXPECT_EQ(CRYPTO_get_thread_local(kThreadLocalSlot2), nullptr);
}

}  // namespace
}  // namespace zud

// Wiping of secrets: key schedules, cipher and digest state are overwritten with zeros before
// their memory is freed or reused, in a way the compiler may not drop as a dead store.
#ifndef ZUD_CRYPTO_MEM_H_
#define ZUD_CRYPTO_MEM_H_

#include <cstddef>
#include <cstring>

namespace zud {

inline void SecureZero(void* p, size_t n) {
  if (n == 0) return;
  memset(p, 0, n);
  // The memory is "used" by an opaque statement, so the stores above must happen.
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace zud

#endif  // ZUD_CRYPTO_MEM_H_

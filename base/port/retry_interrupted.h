// Repeating a system call that a signal interrupted: the call is made again while it returns
// -1 with errno EINTR. Not for close(2), whose descriptor is gone after an interrupted close
// on Linux.
#ifndef ZUD_BASE_PORT_RETRY_INTERRUPTED_H_
#define ZUD_BASE_PORT_RETRY_INTERRUPTED_H_

#include <cerrno>

namespace zud {

// The first result of `call` () that is not an interrupted failure.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace zud

#endif  // ZUD_BASE_PORT_RETRY_INTERRUPTED_H_

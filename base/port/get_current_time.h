// The wall clock. Thread-safe; no state.
#ifndef ZUD_BASE_PORT_GET_CURRENT_TIME_H_
#define ZUD_BASE_PORT_GET_CURRENT_TIME_H_

#include <cstdint>

namespace zud {

// Nanoseconds since the Unix epoch from CLOCK_REALTIME. A failing clock is a fatal raw check.
int64_t GetCurrentTimeNanos();

}  // namespace zud

#endif  // ZUD_BASE_PORT_GET_CURRENT_TIME_H_

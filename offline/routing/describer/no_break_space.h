// The process-wide compiled pattern of the no-break space (U+00A0, the UTF-8 bytes C2 A0), with
// the default options of the pattern objects; the route describer matches step texts with it.
//
// Thread-safety: created on first use (the library's load makes that use), then shared by any
// number of threads as a Quorl allows; destroyed at process exit.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_NO_BREAK_SPACE_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_NO_BREAK_SPACE_H_

#include "regex/quorl.h"

namespace zud {

const Quorl& NoBreakSpacePattern();

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_NO_BREAK_SPACE_H_

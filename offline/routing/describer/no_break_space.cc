/*
 * Builds the pattern in a function-local static, initialized once even under concurrent first
 * calls.
 */
#include "offline/routing/describer/no_break_space.h"

namespace zud {

const Quorl& NoBreakSpacePattern() {
  static const Quorl pattern("\xC2\xA0");
  return pattern;
}

}  // namespace zud

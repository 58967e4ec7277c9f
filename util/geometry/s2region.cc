/*
 * Defines the base destructor and a default scoped decode that dispatches virtually to the
 * subclass's Decode.
 */
#include "util/geometry/s2region.h"

namespace zud {

S2Region::~S2Region() = default;

bool S2Region::DecodeWithinScope(Decoder* decoder) { return Decode(decoder); }

}  // namespace zud

// RenderRequest: what a text operation of a step phrase is asked for: the long or the short
// sentence, the display or the guidance variant of name lists, and the response's formatting
// context. A plain value, copied field by field.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_RENDER_REQUEST_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_RENDER_REQUEST_H_

#include <cstdint>

namespace zud {

class FormattingContext;

// The guidance variant of name lists (spoken forms, spoken road numbers).
constexpr uint32_t kGuidanceVariant = 2;

struct RenderRequest {
  // 0 the long sentence, any other value the short one.
  uint32_t form = 0;
  // Not owned; read only by phrases that format distances.
  FormattingContext* formatting_context = nullptr;
  // kGuidanceVariant, or the display variant.
  uint32_t variant = 0;
  // Passed on to the name-list options.
  uint8_t flag = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_RENDER_REQUEST_H_

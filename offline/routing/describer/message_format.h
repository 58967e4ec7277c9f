// Filling the numbered placeholders of catalog texts: "%1$s" .. "%9$s" take the argument of
// that number, "%s" the next argument in order, and "%%" a single "%". Catalog texts come from
// data, so nothing else in them is interpreted: any other '%' sequence, or a placeholder past
// the arguments given, is copied as written. Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_MESSAGE_FORMAT_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_MESSAGE_FORMAT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "offline/routing/describer/localizer.h"

namespace zud {

// The English wording of message `id`; the empty text for an id the English source lacks.
const char* EnglishWording(int32_t id);
// The localizer's text of message `id`, or its English wording without a localizer.
const char* LocalizedMessage(const Localizer* localizer, int32_t id);

// Appends `format` with its placeholders filled from `args` to *out.
void AppendMessage(std::string* out, std::string_view format,
                   std::initializer_list<std::string_view> args);
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_MESSAGE_FORMAT_H_

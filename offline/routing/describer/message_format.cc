/*
 * Finds the text of a message and fills in its placeholders. LocalizedMessage looks up the English
 * wording first and passes it to the localizer as the fallback. AppendMessage copies a text in one
 * pass from left to right; inserted arguments are not scanned again, so a "%s" inside an argument
 * stays as it is.
 */
#include "offline/routing/describer/message_format.h"

#include <algorithm>
#include <iterator>

#include "offline/routing/describer/english_messages.h"

namespace zud {

const char* EnglishWording(int32_t id) {
  const MessageWording* end = std::end(kEnglishMessages);
  const MessageWording* it = std::lower_bound(
      std::begin(kEnglishMessages), end, id,
      [](const MessageWording& message, int32_t value) { return message.id < value; });
  // The binary search needs kEnglishMessages in ascending id order. It stops at the first id not
  // below the one wanted, so equality must still be checked.
  return it != end && it->id == id ? it->english : "";
}

const char* LocalizedMessage(const Localizer* localizer, int32_t id) {
  const char* english = EnglishWording(id);
  if (localizer == nullptr) return english;
  const char* text = localizer->GetMessage(id, english);
  return text == nullptr ? "" : text;
}

void AppendMessage(std::string* out, std::string_view format,
                   std::initializer_list<std::string_view> args) {
  const std::string_view* values = args.begin();
  const size_t count = args.size();
  // Only "%s" advances this: "%2$s %s" with a and b gives "b a".
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out->push_back(c);
      ++i;
      continue;
    }
    const char d = format[i + 1];
    if (d == '%') {
      out->push_back('%');
      i += 2;
    } else if (d == 's' && next < count) {
      out->append(values[next++]);
      i += 2;
    } else if (d >= '1' && d <= '9' && i + 3 < format.size() && format[i + 2] == '$' &&
               format[i + 3] == 's' && static_cast<size_t>(d - '1') < count) {
      out->append(values[d - '1']);
      i += 4;
    } else {
      out->push_back(c);
      ++i;
    }
  }
}

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  AppendMessage(&out, format, args);
  return out;
}

}  // namespace zud

// Small helpers for the message tests: parse without the completeness check, and re-serialize.
#ifndef ZUD_TESTING_MESSAGE_CHECKS_H_
#define ZUD_TESTING_MESSAGE_CHECKS_H_

#include <string>

namespace zud {

// A message of type M parsed from `bytes` without checking required fields; `ok` reports
// whether the bytes parsed.
template <typename M>
M ParsePartial(const std::string& bytes, bool* ok = nullptr) {
  M message;
  const bool parsed = message.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()));
  if (ok != nullptr) *ok = parsed;
  return message;
}

// The serialization of `bytes` parsed as an M (empty when they do not parse).
template <typename M>
std::string Reserialize(const std::string& bytes) {
  bool ok = false;
  M message = ParsePartial<M>(bytes, &ok);
  return ok ? message.SerializeAsString() : std::string();
}

}  // namespace zud

#endif  // ZUD_TESTING_MESSAGE_CHECKS_H_

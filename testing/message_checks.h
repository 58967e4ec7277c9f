// Small helpers for the message tests: parse without the completeness check, and re-serialize.
#ifndef ZUD_TESTING_MESSAGE_CHECKS_H_
#define ZUD_TESTING_MESSAGE_CHECKS_H_

#include <functional>
#include <string>

#include "gtest/gtest.h"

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

// Parses bytes as an M and answers whether `has` reports the field, with what the message then
// writes: for tables of enum values that a field accepts or keeps among the unknown fields.
template <typename M>
std::function<bool(const std::string&, std::string*)> Presence(bool (M::*has)() const) {
  return [has](const std::string& wire, std::string* written) {
    const M message = ParsePartial<M>(wire);
    *written = message.SerializeAsString();
    return (message.*has)();
  };
}

// A test case: a parsed empty message and a filled-then-cleared one both report `check`'s
// defaults and serialize to nothing. Cases are listed in a table and run in turn.
template <typename M>
std::function<void()> Defaults(const char* name, std::function<void(M*)> fill,
                               std::function<void(const M&)> check) {
  return [=] {
    SCOPED_TRACE(name);
    M parsed = ParsePartial<M>("");
    check(parsed);
    EXPECT_EQ(parsed.SerializeAsString(), "");
    M cleared;
    fill(&cleared);
    EXPECT_NE(cleared.SerializeAsString(), "");
    cleared.Clear();
    check(cleared);
    EXPECT_EQ(cleared.SerializeAsString(), "");
  };
}

}  // namespace zud

#endif  // ZUD_TESTING_MESSAGE_CHECKS_H_

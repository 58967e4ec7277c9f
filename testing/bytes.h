// Byte strings written as lists of byte values, for tests that spell out wire and file bytes:
//   EXPECT_EQ(message.SerializeAsString(), Bytes({0x08, 0x96, 0x01}));
#ifndef ZUD_TESTING_BYTES_H_
#define ZUD_TESTING_BYTES_H_

#include <initializer_list>
#include <string>

namespace zud {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace zud

#endif  // ZUD_TESTING_BYTES_H_

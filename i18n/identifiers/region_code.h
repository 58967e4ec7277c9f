// RegionCode: the four bytes of an ISO 3166 alpha-2 or UN M.49 region code, padded with NUL.
// A plain value; thread-safe as any value.
#ifndef ZUD_I18N_IDENTIFIERS_REGION_CODE_H_
#define ZUD_I18N_IDENTIFIERS_REGION_CODE_H_

#include <cstdint>
#include <cstring>

namespace zud {

class RegionCode {
 public:
  // "ZZ", the unknown region.
  constexpr RegionCode() : bytes_{'Z', 'Z', 0, 0} {}
  // The first up to three bytes of `text`; the caller passes two letters or three digits.
  static RegionCode FromBytes(const char* text, size_t length) {
    RegionCode code;
    code.bytes_[0] = code.bytes_[1] = 0;
    for (size_t i = 0; i < length && i < 3; ++i) code.bytes_[i] = text[i];
    return code;
  }
  static constexpr RegionCode Unknown() { return RegionCode(); }

  // The bytes as a little-endian number: "ZZ" is 23130, "GB" 16967.
  uint32_t value() const {
    return static_cast<uint8_t>(bytes_[0]) | static_cast<uint8_t>(bytes_[1]) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes_[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes_[3])) << 24;
  }
  // (byte0 << 16) | (byte1 << 8) | byte2: the hash of the region tables.
  uint32_t hash() const {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes_[0])) << 16 |
           static_cast<uint8_t>(bytes_[1]) << 8 | static_cast<uint8_t>(bytes_[2]);
  }
  const char* data() const { return bytes_; }

  bool operator==(const RegionCode& other) const {
    return std::memcmp(bytes_, other.bytes_, sizeof(bytes_)) == 0;
  }
  bool operator!=(const RegionCode& other) const { return !(*this == other); }

 private:
  char bytes_[4];
};

struct RegionCodeHash {
  size_t operator()(const RegionCode& code) const { return code.hash(); }
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_REGION_CODE_H_

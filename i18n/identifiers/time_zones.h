// TimeZones: the program's numbering of time zones. Each number, as stored in search data and
// messages, stands for one IANA time-zone id; the numbering is fixed (458 numbers, fourteen of
// which repeat an id that also has another number). Also lists zone names by a filter.
//
// Thread-safety: the instance is built once on first use and read-only afterwards.
#ifndef ZUD_I18N_IDENTIFIERS_TIME_ZONES_H_
#define ZUD_I18N_IDENTIFIERS_TIME_ZONES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zud {

class TimeZones {
 public:
  enum Filter {
    ALL = 0,        // the distinct ids and the alias names, in byte order
    CANONICAL = 1,  // the distinct ids in number order
  };

  static constexpr int kNumberCount = 458;

  // The shared instance, created on first use and never destroyed.
  static const TimeZones& GetInstance();

  // The id of time-zone number `number`; "Etc/Unknown" (number 0) for a number outside
  // 0 to 457, negative numbers included.
  const std::string& IdOf(int64_t number) const;

  // A new list of names: 444 for CANONICAL, 591 for ALL. Any other filter is a broken
  // invariant (fatal).
  std::vector<std::string> GetTimeZoneIds(Filter filter) const;

 private:
  TimeZones();
  friend void BuildTimeZones();

  std::vector<std::string> ids_;
  std::vector<std::string> canonical_;
  std::vector<std::string> all_;
};

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_TIME_ZONES_H_

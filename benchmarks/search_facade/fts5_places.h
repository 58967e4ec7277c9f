// SQLite's FTS5 doing the benchmark's name and suggestion jobs over the same named places: an
// in-memory table of every named place (name indexed with diacritics removed, prefix indexes
// of one to three characters; kind, region and point stored), queried for the ten best rows by
// FTS5's own rank with every field of those rows read back. SQLite is only the comparison.
#ifndef ZUD_BENCHMARKS_SEARCH_FACADE_FTS5_PLACES_H_
#define ZUD_BENCHMARKS_SEARCH_FACADE_FTS5_PLACES_H_

#include <string>
#include <vector>

#include "benchmarks/search_facade/country_set.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zud {

class Fts5Places {
 public:
  explicit Fts5Places(const std::vector<CountryRow>& rows);
  ~Fts5Places();
  Fts5Places(const Fts5Places&) = delete;
  Fts5Places& operator=(const Fts5Places&) = delete;

  // The rows read for a name searched as one phrase; `found` tells whether one of them is
  // named exactly `name`.
  int Name(const std::string& name, bool* found);
  // The rows read for a text being typed: its words as terms, the last one (when the text does
  // not end in a blank) as a prefix.
  int Suggest(const std::string& typed);

 private:
  int Top(const std::string& match, const std::string& name, bool* found);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* query_ = nullptr;
};

}  // namespace zud

#endif  // ZUD_BENCHMARKS_SEARCH_FACADE_FTS5_PLACES_H_

/*
 * Loads named places into an in-memory SQLite full-text table and looks them up by name or by
 * typed text. The constructor fills the table, then prepares the one SELECT that Top binds, steps
 * and resets. Name and Suggest build a match expression and go through Top, so calls on one object
 * must not overlap.
 */
#include "benchmarks/search_facade/fts5_places.h"

#include <sqlite3.h>

#include <cstdio>
#include <sstream>

#include "benchmark/benchmark.h"

namespace zud {
namespace {

// One FTS5 string token: the word in double quotes, inner quotes doubled.
std::string Quoted(const std::string& word) {
  // Quoting keeps FTS5 from reading a word such as AND, or a hyphen, as query syntax.
  std::string out = "\"";
  for (char c : word) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

Fts5Places::Fts5Places(const std::vector<CountryRow>& rows) {
  sqlite3_open(":memory:", &db_);
  sqlite3_exec(db_,
               "CREATE VIRTUAL TABLE places USING fts5(name, kind UNINDEXED, region UNINDEXED, "
               "lat UNINDEXED, lng UNINDEXED, tokenize = 'unicode61 remove_diacritics 2', "
               "prefix = '1 2 3')",
               nullptr, nullptr, nullptr);
  // One transaction spares a commit for each row.
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db_, "INSERT INTO places(name, kind, region, lat, lng) VALUES(?,?,?,?,?)",
                     -1, &insert, nullptr);
  for (const CountryRow& row : rows) {
    // SQLITE_STATIC makes no copy; the row's strings outlive the step that reads them.
    sqlite3_bind_text(insert, 1, row.name.data(), static_cast<int>(row.name.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, row.kind.data(), static_cast<int>(row.kind.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, row.region.data(), static_cast<int>(row.region.size()),
                      SQLITE_STATIC);
    sqlite3_bind_double(insert, 4, row.lat);
    sqlite3_bind_double(insert, 5, row.lng);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db_,
                     "SELECT name, kind, region, lat, lng FROM places WHERE places MATCH ? "
                     "ORDER BY rank LIMIT 10",
                     -1, &query_, nullptr);
}

Fts5Places::~Fts5Places() {
  // sqlite3_close refuses to close a connection that still has statements.
  sqlite3_finalize(query_);
  sqlite3_close(db_);
}

int Fts5Places::Top(const std::string& match, const std::string& name, bool* found) {
  sqlite3_bind_text(query_, 1, match.data(), static_cast<int>(match.size()), SQLITE_TRANSIENT);
  int rows = 0;
  while (sqlite3_step(query_) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query_, 0));
    const int bytes = sqlite3_column_bytes(query_, 0);
    // Compares exact bytes. It can set found but not clear it, which is why Name does that first.
    if (found != nullptr && name.size() == static_cast<size_t>(bytes) &&
        name.compare(0, name.size(), text, bytes) == 0) {
      *found = true;
    }
    // Reading the other columns keeps their cost in the measurement.
    benchmark::DoNotOptimize(sqlite3_column_text(query_, 1));
    benchmark::DoNotOptimize(sqlite3_column_text(query_, 2));
    benchmark::DoNotOptimize(sqlite3_column_double(query_, 3));
    benchmark::DoNotOptimize(sqlite3_column_double(query_, 4));
    ++rows;
  }
  sqlite3_reset(query_);
  return rows;
}

int Fts5Places::Name(const std::string& name, bool* found) {
  *found = false;
  // The whole name is one string, so its words must match as a phrase.
  return Top(Quoted(name), name, found);
}

int Fts5Places::Suggest(const std::string& typed) {
  std::istringstream words(typed);
  std::string word, match;
  while (words >> word) {
    if (!match.empty()) match += " ";
    match += Quoted(word);
  }
  if (match.empty()) return 0;
  // The last word is still being typed unless a space follows: "ab cd" becomes "ab" "cd"*, while
  // "ab cd " gets no star.
  if (typed.back() != ' ') match += "*";
  return Top(match, "", nullptr);
}

}  // namespace zud

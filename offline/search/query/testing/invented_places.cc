#include "offline/search/query/testing/invented_places.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace zud {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

std::vector<std::string> RangeForms(int32_t low, int32_t high, bool same_parity) {
  std::set<std::string> forms;
  for (int32_t n = low; n <= high; ++n) {
    if (same_parity && (n - low) % 2 != 0) continue;
    std::string text = std::to_string(n);
    forms.insert(text);
    for (size_t i = text.size(); i > 0; --i) {
      text[i - 1] = '?';
      forms.insert(text);
    }
  }
  return std::vector<std::string>(forms.begin(), forms.end());
}

std::vector<InventedEntry> InventedIndexEntries(const std::vector<InventedPlace>& places) {
  std::map<uint32_t, const InventedPlace*> by_doc;
  for (const InventedPlace& p : places) by_doc[p.doc] = &p;
  std::vector<InventedEntry> out;
  auto add = [&](const InventedPlace& p, const std::string& section, const std::string& term,
                 std::vector<uint32_t> related = {}) {
    out.push_back({p.doc, section, term, p.score, std::move(related)});
  };
  for (const InventedPlace& p : places) {
    if (!p.name.empty()) {
      for (const std::string& w : Words(p.name)) add(p, "geo", w);
      add(p, "full_name_geo", p.name);
    }
    for (uint32_t container : p.within) {
      for (const std::string& w : Words(by_doc.at(container)->name)) {
        add(p, "rel_geo", w, {container});
      }
    }
    for (const std::string& w : p.related_names) add(p, "rel_geo", w, {p.doc});
    if (!p.street.empty()) {
      add(p, "street", p.street);
      add(p, "street_stem", p.street_stem);
    }
    if (p.street_doc != 0) {
      const InventedPlace& street = *by_doc.at(p.street_doc);
      add(p, "rel_street", street.street, {street.doc});
      add(p, "rel_street_stem", street.street_stem, {street.doc});
    }
    if (p.range_high > 0) {
      for (const std::string& form : RangeForms(p.range_low, p.range_high, p.same_parity)) {
        add(p, "range", form);
      }
    }
    if (!p.number.empty()) {
      add(p, "num", p.number);
      add(p, "rel_num", p.number);
    }
    if (!p.sub_premise.empty()) add(p, "tag", "sub_premise:" + p.sub_premise);
    for (const std::string& c : p.categories) add(p, "cat", c);
    if (!p.country.empty()) add(p, "tag", "country:" + p.country);
    if (!p.street_language.empty()) add(p, "tag", "street_language:" + p.street_language);
    for (const std::string& cell : p.cells) add(p, "s2", cell);
    if (p.fingerprint != 0) {
      char hex[17];
      std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(p.fingerprint));
      add(p, "fprint", hex);
    }
  }
  return out;
}

void AddInventedPlaces(const std::vector<InventedPlace>& places, TableTermSource* source) {
  for (const InventedEntry& e : InventedIndexEntries(places)) {
    source->Add(e.section, e.term, PayloadDoc{e.doc, e.score, true, e.related});
  }
}

}  // namespace zud

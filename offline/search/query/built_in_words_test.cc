/*
 * Compiles the word lists again from their text files and checks that the embedded dictionaries
 * hold exactly the same bytes. It then opens each dictionary and looks up its words one by one, so
 * both the data and the reading side are covered. A changed word list therefore fails here until
 * the embedded data is built again.
 */
#include "offline/search/query/built_in_words.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/testing/term_dictionary_writer.h"
#include "proto/search/word_constraints.pb.h"

namespace zud {
namespace {

using lumo_zud_offline::search::SpecialWordConstraintSetProto;
using lumo_zud_offline::search::StopwordConstraintSetProto;

// A dash in the list stands for no code, and the field is then left unset.
std::string Code(const std::string& text) { return text == "-" ? "" : text; }

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    // Empty fields between slashes are kept so that later fields hold their position, while
    // repeated spaces between items are ignored. A trailing empty field is not produced, so the
    // field count checks would catch it.
    if (!part.empty() || separator == '/') parts.push_back(part);
  }
  return parts;
}

// The word list compiled here: word -> serialized constraint set.
std::map<std::string, std::string> Compile(const std::string& file, bool special) {
  std::ifstream in(std::string(ZUD_QUERY_WORD_LISTS) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::map<std::string, std::string> words;
  std::string line;
  while (std::getline(in, line)) {
    // Only a lone "#" or "# " starts a comment, so a word that itself begins with "#" can still be
    // listed.
    if (line.empty() || line == "#" || line.rfind("# ", 0) == 0) continue;
    const size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    const std::string word = line.substr(0, tab);
    SpecialWordConstraintSetProto special_set;
    StopwordConstraintSetProto stop_set;
    for (const std::string& item : Split(line.substr(tab + 1), ' ')) {
      const std::vector<std::string> f = Split(item, '/');
      if (special) {
        EXPECT_EQ(f.size(), 3u) << line;
        auto* c = special_set.add_constraints();
        if (!Code(f[0]).empty()) c->set_country(f[0]);
        if (!Code(f[1]).empty()) c->set_street_language(f[1]);
        // Any value other than "before" or "after" allows both positions.
        c->set_before_name(f[2] != "after");
        c->set_after_name(f[2] != "before");
      } else {
        EXPECT_EQ(f.size(), 2u) << line;
        auto* c = stop_set.add_constraints();
        if (!Code(f[0]).empty()) c->set_country(f[0]);
        if (!Code(f[1]).empty()) c->set_language(f[1]);
      }
    }
    // A repeated word would otherwise silently replace the earlier constraints.
    EXPECT_EQ(words.count(word), 0u) << word;
    words[word] = special ? special_set.SerializeAsString() : stop_set.SerializeAsString();
  }
  return words;
}

TEST(BuiltInWordsTest, EmbeddedBytesEqualAFreshCompilation) {
  struct Case {
    BuiltInWords which;
    const char* file;
    bool special;
    const char* sample;
  };
  const Case cases[] = {
      {BuiltInWords::kStreetNumber, "street_number_words.txt", true, "nr"},
      {BuiltInWords::kStreetType, "street_type_words.txt", true, "straße"},
      {BuiltInWords::kDirectional, "directional_words.txt", true, "noord"},
      {BuiltInWords::kPremise, "premise_words.txt", true, "apt"},
      {BuiltInWords::kStopword, "stopwords.txt", false, "the"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::map<std::string, std::string> words = Compile(c.file, c.special);
    // Guards against a missing or nearly empty list, for which the loops below would prove little.
    ASSERT_GT(words.size(), 5u);
    ASSERT_EQ(words.count(c.sample), 1u);
    EXPECT_EQ(std::string(BuiltInWordBytes(c.which)), WriteLabelledTrie(words));
    auto dictionary = OpenBuiltInWords(c.which);
    ASSERT_TRUE(dictionary.ok());
    for (const auto& [word, record] : words) {
      auto found = dictionary.value()->Lookup(word);
      ASSERT_TRUE(found.ok());
      // An empty suffix means the whole word was matched, and an entry means it is a word of its
      // own and not just the beginning of a longer one.
      EXPECT_TRUE(found.value().found && found.value().suffix.empty() &&
                  found.value().has_entry)
          << word;
      EXPECT_EQ(found.value().record, record) << word;
      size_t listed = 0;
      for (auto it = dictionary.value()->NewPrefixIterator(word); !it->done(); it->Next()) {
        listed += words.count(it->key());
      }
      // The iterator may also list longer words with this prefix, so one is the minimum.
      EXPECT_GE(listed, 1u) << word;
    }
    auto absent = dictionary.value()->Lookup("zzzz");
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent.value().found);
  }
}

}  // namespace
}  // namespace zud

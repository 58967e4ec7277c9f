#include "offline/search/query/term_lookup_cache.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/testing/vector_restrict_node.h"

namespace zud {
namespace {

// Answers from a table of (mode, text) -> (name, docs) entries and counts its calls.
class CountingSource final : public TermSource {
 public:
  using Entries = std::vector<std::pair<std::string, std::vector<uint64_t>>>;

  bool LookupExact(const std::string& text, const std::vector<std::string>& names,
                   TermAnswer* out) override {
    ++exact_calls;
    last_names = names;
    return Answer(exact, text, out);
  }
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& names,
                    TermAnswer* out) override {
    ++prefix_calls;
    last_names = names;
    return Answer(prefixes, prefix, out);
  }
  bool LookupExactAndPrefix(const std::string& text, const std::string& prefix,
                            const std::vector<std::string>& names, TermAnswer* exact_out,
                            TermAnswer* prefix_out) override {
    ++both_calls;
    last_names = names;
    return Answer(exact, text, exact_out) && Answer(prefixes, prefix, prefix_out);
  }

  std::map<std::string, Entries> exact;
  std::map<std::string, Entries> prefixes;
  bool fail = false;
  int exact_calls = 0;
  int prefix_calls = 0;
  int both_calls = 0;
  std::vector<std::string> last_names;

 private:
  bool Answer(const std::map<std::string, Entries>& table, const std::string& text,
              TermAnswer* out) {
    if (fail) return false;
    auto found = table.find(text);
    if (found == table.end()) return true;
    for (const auto& [name, docs] : found->second) {
      out->emplace_back(name, MakeVectorRestrictNode(docs, name + ":" + text));
    }
    return true;
  }
};

std::vector<uint64_t> Walk(QueryNode* node) {
  std::vector<uint64_t> docs;
  for (; !node->done(); node->Next()) docs.push_back(node->doc());
  return docs;
}

TEST(TermLookupCacheTest, OneSourceCallPerTextForAllNames) {
  CountingSource source;
  source.exact["elm"] = {{"geo", {2, 5}}, {"num", {7}}};
  TermLookupCache cache(&source);
  cache.Define("geo");
  cache.Define("num");
  cache.Define("geo");
  EXPECT_EQ(cache.names(), (std::vector<std::string>{"geo", "num"}));

  auto geo = cache.Lookup("geo", "elm", false);
  ASSERT_TRUE(geo.ok());
  std::unique_ptr<QueryNode> first = std::move(geo.value());
  EXPECT_EQ(Walk(first.get()), (std::vector<uint64_t>{2, 5}));
  // A fresh copy, unmoved by the walk of the first.
  EXPECT_EQ(Walk(cache.Lookup("geo", "elm", false).value().get()), (std::vector<uint64_t>{2, 5}));
  EXPECT_EQ(Walk(cache.Lookup("num", "elm", false).value().get()), (std::vector<uint64_t>{7}));
  EXPECT_EQ(source.exact_calls, 1);
  EXPECT_EQ(source.last_names, (std::vector<std::string>{"geo", "num"}));

  // An empty answer is cached too.
  EXPECT_EQ(cache.Lookup("geo", "oak", false).value(), nullptr);
  EXPECT_EQ(cache.Lookup("geo", "oak", false).value(), nullptr);
  EXPECT_EQ(source.exact_calls, 2);

  // A new name clears the caches; a known one does not.
  cache.Define("num");
  EXPECT_NE(cache.Lookup("geo", "elm", false).value(), nullptr);
  EXPECT_EQ(source.exact_calls, 2);
  cache.Define("cat");
  EXPECT_NE(cache.Lookup("geo", "elm", false).value(), nullptr);
  EXPECT_EQ(source.exact_calls, 3);

  // Clearing drops the answers and keeps the names.
  cache.Clear();
  EXPECT_EQ(cache.names(), (std::vector<std::string>{"geo", "num", "cat"}));
  EXPECT_EQ(Walk(cache.Lookup("num", "elm", false).value().get()), (std::vector<uint64_t>{7}));
  EXPECT_EQ(source.exact_calls, 4);
  EXPECT_EQ(source.last_names, (std::vector<std::string>{"geo", "num", "cat"}));
}

TEST(TermLookupCacheTest, LaterNodeOfARepeatedNameWins) {
  CountingSource source;
  source.prefixes["el"] = {{"geo", {1}}, {"geo", {3, 4}}};
  TermLookupCache cache(&source);
  cache.Define("geo");
  auto node = cache.Lookup("geo", "el", true);
  ASSERT_TRUE(node.ok());
  EXPECT_EQ(Walk(node.value().get()), (std::vector<uint64_t>{3, 4}));
  EXPECT_EQ(source.prefix_calls, 1);
  EXPECT_EQ(source.exact_calls, 0);
}

TEST(TermLookupCacheTest, UndefinedNamesAndFailingSources) {
  CountingSource source;
  source.exact["elm"] = {{"geo", {2}}};
  source.prefixes["el"] = {{"geo", {2, 3}}};
  TermLookupCache cache(&source);
  cache.Define("geo");

  auto unknown = cache.Lookup("tag", "elm", false);
  EXPECT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.canonical_code(), kCodeFailure);
  EXPECT_EQ(unknown.logged_code(), 0);
  EXPECT_EQ(source.exact_calls, 0);
  auto both_unknown = cache.LookupBoth("tag", "elm", "el");
  ASSERT_TRUE(both_unknown.ok());
  EXPECT_EQ(both_unknown.value().first, nullptr);
  EXPECT_EQ(both_unknown.value().second, nullptr);
  EXPECT_EQ(source.both_calls, 1);

  // Both texts cached now: no further call.
  auto both = cache.LookupBoth("geo", "elm", "el");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(Walk(both.value().first.get()), (std::vector<uint64_t>{2}));
  EXPECT_EQ(Walk(both.value().second.get()), (std::vector<uint64_t>{2, 3}));
  EXPECT_EQ(source.both_calls + source.exact_calls + source.prefix_calls, 1);

  // Only the exact text cached: one prefix call; a failure keeps the cached one.
  source.fail = true;
  EXPECT_FALSE(cache.LookupBoth("geo", "elm", "e").ok());
  EXPECT_EQ(source.prefix_calls, 1);
  EXPECT_FALSE(cache.Lookup("geo", "oak", false).ok());
  source.fail = false;
  EXPECT_EQ(cache.Lookup("geo", "oak", false).value(), nullptr);  // nothing was cached
  EXPECT_EQ(source.exact_calls, 2);
  EXPECT_NE(cache.Lookup("geo", "elm", false).value(), nullptr);
  EXPECT_EQ(source.exact_calls, 2);

  // Only the prefix text cached: one exact call.
  ASSERT_TRUE(cache.LookupBoth("geo", "pine", "el").ok());
  EXPECT_EQ(source.exact_calls, 3);
  EXPECT_EQ(source.both_calls, 1);
}

}  // namespace
}  // namespace zud

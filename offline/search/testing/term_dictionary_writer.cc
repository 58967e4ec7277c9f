#include "offline/search/testing/term_dictionary_writer.h"

#include <cstdint>
#include <vector>

#include <algorithm>

#include "offline/search/index/bit_writer.h"
#include "offline/search/index/term_dictionary.h"
#include "offline/search/index/trailing_descriptor.h"
#include "util/coding/prefix_varint64.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

using Entry = std::map<std::string, std::string>::const_iterator;

struct Encoded {
  BitWriter bits;
  std::string values;
};

// The node of the terms [begin, end) (bytewise order), which share their first `depth` bytes.
Encoded EncodeNode(Entry begin, Entry end, size_t depth) {
  Encoded out;
  Entry it = begin;
  const std::string* own = nullptr;
  if (it != end && it->first.size() == depth) {
    own = &it->second;
    ++it;
  }
  struct Child {
    std::string label;
    Encoded encoded;
  };
  std::vector<Child> children;
  while (it != end) {
    const char first = it->first[depth];
    Entry group_end = it;
    size_t common = it->first.size();
    while (group_end != end && group_end->first[depth] == first) {
      size_t n = depth;
      while (n < common && n < group_end->first.size() && group_end->first[n] == it->first[n]) ++n;
      common = n;
      ++group_end;
    }
    children.push_back({it->first.substr(depth, common - depth), EncodeNode(it, group_end, common)});
    it = group_end;
  }
  out.bits.WriteGamma(own == nullptr ? 1 : static_cast<uint32_t>(own->size()) + 2);
  if (own != nullptr) out.values += *own;
  out.bits.WriteGamma(static_cast<uint32_t>(children.size()) + 1);
  for (size_t j = 0; j < children.size(); ++j) {
    const Child& c = children[j];
    out.bits.WriteGamma(static_cast<uint32_t>(c.label.size()));
    for (char ch : c.label) out.bits.WriteBits(static_cast<uint8_t>(ch), 8);
    if (j + 1 < children.size()) {
      out.bits.WriteGamma(static_cast<uint32_t>(c.encoded.bits.size_in_bits()));
      out.bits.WriteGamma(static_cast<uint32_t>(c.encoded.values.size()) + 1);
    }
  }
  for (const Child& c : children) {
    out.bits.Append(c.encoded.bits);
    out.values += c.encoded.values;
  }
  return out;
}

struct PagedEntry {
  std::string term;
  std::string value;
};

struct BlockRef {
  std::string pointer;
  std::string first;
  std::string last;
};

size_t CommonPrefix(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// Appends the block to *out and returns its pointer.
std::string WriteBlock(const std::vector<PagedEntry>& entries, std::string* out) {
  const uint64_t a = out->size();
  std::string values;
  BitWriter w;
  if (entries.empty()) {
    w.WriteGamma(2);
  } else {
    w.WriteGamma(1);
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string& term = entries[i].term;
      const size_t keep = i == 0 ? 0 : CommonPrefix(entries[i - 1].term, term);
      w.WriteGamma(static_cast<uint32_t>(term.size() - keep + 1));
      for (size_t j = keep; j < term.size(); ++j) w.WriteBits(static_cast<uint8_t>(term[j]), 8);
      w.WriteGamma(static_cast<uint32_t>(entries[i].value.size() + 1));
      const size_t d = i + 1 < entries.size()
                           ? term.size() - CommonPrefix(term, entries[i + 1].term)
                           : term.size() + 1;
      w.WriteGamma(static_cast<uint32_t>(d));
      values += entries[i].value;
    }
  }
  std::string stream;
  w.Flush(&stream);
  *out += values;
  *out += stream;
  std::string pointer;
  PrefixVarint64::Append64(&pointer, a);
  PrefixVarint64::Append64(&pointer, values.size());
  PrefixVarint64::Append64(&pointer, stream.size());
  return pointer;
}

}  // namespace

std::string WritePagedDictionary(const std::map<std::string, std::string>& terms,
                                 size_t entries_per_block, int levels) {
  std::vector<PagedEntry> sorted;
  for (const auto& [term, value] : terms) sorted.push_back({term, value});
  std::sort(sorted.begin(), sorted.end(),
            [](const PagedEntry& x, const PagedEntry& y) { return TermOrderLess(x.term, y.term); });
  std::string out;
  const size_t per = std::max<size_t>(entries_per_block, 1);
  std::vector<BlockRef> refs;
  if (levels == 1) {
    refs.push_back({WriteBlock(sorted, &out), "", ""});
  } else {
    for (size_t i = 0; i < sorted.size(); i += per) {
      std::vector<PagedEntry> chunk(sorted.begin() + i,
                                    sorted.begin() + std::min(sorted.size(), i + per));
      refs.push_back({WriteBlock(chunk, &out), chunk.front().term, chunk.back().term});
    }
    if (refs.empty()) refs.push_back({WriteBlock({}, &out), "", ""});
    for (int level = 1; level < levels; ++level) {
      const size_t group = level == levels - 1 ? refs.size() : per;
      std::vector<BlockRef> parents;
      for (size_t i = 0; i < refs.size(); i += group) {
        std::vector<PagedEntry> entries;
        const size_t end = std::min(refs.size(), i + group);
        for (size_t j = i; j < end; ++j) {
          if (j > 0 && refs[j].first != refs[j].last) entries.push_back({refs[j].first, ""});
          entries.push_back({refs[j].last, refs[j].pointer});
        }
        parents.push_back({WriteBlock(entries, &out), refs[i].first, refs[end - 1].last});
      }
      refs = std::move(parents);
    }
  }
  std::string header;
  PrefixVarint64::Append64(&header, static_cast<uint64_t>(levels));
  header += refs.front().pointer;
  (void)AppendTrailingDescriptor(header, &out);
  return out;
}

std::string WriteLabelledTrie(const std::map<std::string, std::string>& terms) {
  Encoded root = EncodeNode(terms.begin(), terms.end(), 0);
  std::string out;
  PrefixVarint::Append32(&out, static_cast<uint32_t>(root.values.size()));
  out += root.values;
  root.bits.Flush(&out);
  return out;
}

int PagedLevelsFor(size_t terms, size_t entries_per_block) {
  size_t blocks = (terms + entries_per_block - 1) / entries_per_block;
  int levels = 1;
  while (blocks > 1) {
    blocks = (blocks + entries_per_block - 1) / entries_per_block;
    ++levels;
  }
  return levels;
}

}  // namespace zud

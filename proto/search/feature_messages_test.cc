// Wire forms of the feature records, address sets, column encodings and string-source
// descriptors: enum values outside the tables, non-zero defaults, packed and unpacked lists,
// zigzag deltas, and whole records and descriptors byte for byte.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/search/feature_data.pb.h"
#include "proto/search/search_encodings.pb.h"
#include "proto/search/wire_fixture.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace {

using ::lumo_zud_offline::search::AccessPointsEncodingProto;
using ::lumo_zud_offline::search::AddressSetProto;
using ::lumo_zud_offline::search::BLOCK_COMPRESSED;
using ::lumo_zud_offline::search::ConflatedAddressEncodingProto;
using ::lumo_zud_offline::search::DeprecatedFeatureEncodingProto;
using ::lumo_zud_offline::search::FeatureDataProto;
using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ::lumo_zud_offline::search::FormattedAddressEncodingProto;
using ::lumo_zud_offline::search::GroupedStringSourceHeaderProto;
using ::lumo_zud_offline::search::PolylineEncodingProto;
using ::lumo_zud_offline::search::StringSourceProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;
using ::lumo_zud_offline::search::ViewportEncodingProto;
using ::lumo_zud_offline::search::ZLIB;
using ::zud::Bytes;
using ::zud::Defaults;
using ::zud::FloatField;
using ::zud::LengthField;
using ::zud::PackedField;
using ::zud::ParsePartial;
using ::zud::Reserialize;
using ::zud::VarintField;
using ::zud::ZigZag32;
using AsPackedConflatedAddressProto = ConflatedAddressEncodingProto::AsPackedConflatedAddressProto;
using NumberRange = FeatureDataProto::NumberRange;
using PackedConflatedAddress = FeatureDataProto::PackedConflatedAddress;
using ProtoFeatureSource = FeatureSourceDescriptorProto::Format::ProtoFeatureSource;
using SimplePhonesProto = FeatureDataProto::PlacesheetDetailsProto::SimplePhonesProto;

// What a message read from the wire reports for one enum field.
struct EnumRead {
  // False also when the wire held a value that the enum does not list.
  bool has;
  // What the getter returns, which is the field's default when has is false.
  int value;
  // Raw tag and value bytes that the parser kept without assigning them to a field.
  std::string unknown;
  std::string reserialized;
};

// Get receives the parsed message and returns the presence bit and the enum as an int, so messages
// with different enum types yield one result type. The unknown bytes and the serialization are
// taken from the same const object, so all four results describe a single parse.
template <typename M, typename Get>
EnumRead ReadEnum(const std::string& wire, Get get) {
  const M m = ParsePartial<M>(wire);
  const auto [has, value] = get(m);
  return {has, value, m.unknown_fields(), m.SerializeAsString()};
}
// This reader and the three after it share one signature, so a table row can hold any of them as a
// plain function pointer.
EnumRead ViewportFormat(const std::string& wire) {
  return ReadEnum<ViewportEncodingProto>(
      wire, [](const auto& m) { return std::pair<bool, int>(m.has_format(), m.format()); });
}
EnumRead PolylinePrecision(const std::string& wire) {
  return ReadEnum<PolylineEncodingProto>(
      wire, [](const auto& m) { return std::pair<bool, int>(m.has_precision(), m.precision()); });
}
EnumRead GroupedCompression(const std::string& wire) {
  return ReadEnum<StringSourceProto::Grouped>(wire, [](const auto& m) {
    return std::pair<bool, int>(m.has_compression(), m.compression());
  });
}
EnumRead HeaderCompression(const std::string& wire) {
  return ReadEnum<GroupedStringSourceHeaderProto>(wire, [](const auto& m) {
    return std::pair<bool, int>(m.has_compression(), m.compression());
  });
}

// An unlisted value must neither be stored nor lost. For example, 0x08 0x02 is field 1 with the
// varint 2: the viewport format has no value 2, so has_format() is false, format() returns the
// default DELTA_E7, and both bytes reappear in unknown_fields() and in the output. The tag 0x20 in
// other rows is field 4, and 0x10 is field 2.
TEST(FeatureMessagesTest, EnumValuesOutsideTheTablesAreKeptUnknown) {
  const struct {
    const char* name;
    EnumRead (*read)(const std::string&);
    std::string wire;
    bool has;
    int value;
    // When true, the entire wire string is expected back as unknown bytes, which works because a
    // row holds a single field.
    bool unknown;
  } cases[] = {
      {"viewport format 0", ViewportFormat, Bytes({0x08, 0x00}), false,
       ViewportEncodingProto::DELTA_E7, true},
      {"viewport format 1", ViewportFormat, Bytes({0x08, 0x01}), true,
       ViewportEncodingProto::DELTA_E7, false},
      {"viewport format 2", ViewportFormat, Bytes({0x08, 0x02}), false,
       ViewportEncodingProto::DELTA_E7, true},
      {"polyline precision 2", PolylinePrecision, Bytes({0x08, 0x02}), false,
       PolylineEncodingProto::E5, true},
      {"polyline precision 1", PolylinePrecision, Bytes({0x08, 0x01}), true,
       PolylineEncodingProto::E6, false},
      {"polyline precision 0", PolylinePrecision, Bytes({0x08, 0x00}), true,
       PolylineEncodingProto::E5, false},
      {"grouped compression 2", GroupedCompression, Bytes({0x20, 0x02}), false, BLOCK_COMPRESSED,
       true},
      {"grouped compression 1", GroupedCompression, Bytes({0x20, 0x01}), true, ZLIB, false},
      {"header compression 7", HeaderCompression, Bytes({0x10, 0x07}), false, BLOCK_COMPRESSED,
       true},
      {"header compression 0", HeaderCompression, Bytes({0x10, 0x00}), true, BLOCK_COMPRESSED,
       false},
  };
  for (const auto& c : cases) {
    // The rows share the same expectations, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    const EnumRead read = c.read(c.wire);
    EXPECT_EQ(read.has, c.has);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.unknown, c.unknown ? c.wire : "");
    // Applies to listed and unlisted values alike: a reader that does not know a value still
    // passes it on unchanged.
    EXPECT_EQ(read.reserialized, c.wire);
  }
}

// Each entry pairs a step that fills a message with a check of what an unfilled one reads. The
// fill step matters: without set fields, a clear that left values behind would go unnoticed. The
// entries are callables, run by the loop at the end.
TEST(FeatureMessagesTest, DefaultsAfterParseAndClear) {
  const std::function<void()> cases[] = {
      Defaults<UngroupedStringSourceHeaderProto>(
          "UngroupedStringSourceHeaderProto",
          [](auto* m) {
            // 1 differs from the default of 4096, so a value left over from the fill step would
            // show in the getter as well as in the presence bit.
            m->set_group_size(1);
            m->set_partitioned(true);
          },
          [](const auto& m) {
            EXPECT_EQ(m.group_size(), 4096);
            EXPECT_FALSE(m.has_group_size());
            EXPECT_FALSE(m.partitioned());
            EXPECT_FALSE(m.has_string_format());
          }),
      Defaults<AsPackedConflatedAddressProto>(
          "AsPackedConflatedAddressProto", [](auto* m) { m->set_enabled(false); },
          [](const auto& m) {
            // This field defaults to true, so the fill step sets false; a message without the
            // field counts as enabled.
            EXPECT_TRUE(m.enabled());
            EXPECT_FALSE(m.has_enabled());
          }),
      Defaults<PolylineEncodingProto>(
          "PolylineEncodingProto", [](auto* m) { m->set_precision(PolylineEncodingProto::E6); },
          [](const auto& m) { EXPECT_EQ(m.precision(), PolylineEncodingProto::E5); }),
      Defaults<ViewportEncodingProto>(
          "ViewportEncodingProto", [](auto* m) { m->set_format(ViewportEncodingProto::DELTA_E7); },
          [](const auto& m) {
            // The value set above equals the default, so this line alone cannot tell a cleared
            // field from a set one; the presence check after it does.
            EXPECT_EQ(m.format(), ViewportEncodingProto::DELTA_E7);
            EXPECT_FALSE(m.has_format());
          }),
      Defaults<ProtoFeatureSource>(
          "ProtoFeatureSource",
          [](auto* m) {
            // Only nested messages are filled here. Clearing the outer message has to drop them
            // too, or their old values would still be readable through the getters.
            m->mutable_viewport()->set_format(ViewportEncodingProto::DELTA_E7);
            m->mutable_formatted_address()->set_as_address_set(true);
          },
          [](const auto& m) {
            // What the feature-source factory reads from absent encodings.
            EXPECT_EQ(m.viewport().format(), ViewportEncodingProto::DELTA_E7);
            EXPECT_EQ(m.polyline().precision(), PolylineEncodingProto::E5);
            EXPECT_FALSE(m.formatted_address().as_address_set());
            EXPECT_FALSE(m.access_points().packed());
            // Both messages on this path are absent, yet the result is true: each getter falls
            // back to a default instance, and the last one supplies the field's own default.
            EXPECT_TRUE(m.conflated_address().as_packed_conflated_address().enabled());
            EXPECT_FALSE(m.string_source().has_grouped());
          }),
      Defaults<FeatureDataProto>(
          "FeatureDataProto",
          [](auto* m) {
            m->mutable_point()->set_lat_degrees(1);
            m->set_term_penalty(0.5f);
          },
          [](const auto& m) {
            EXPECT_EQ(m.point().lat_degrees(), 0.0f);
            EXPECT_EQ(m.point().lng_degrees(), 0.0f);
            // The getter returns 0 for an absent penalty and for a stored 0 alike, so a reader
            // that must tell them apart has to ask has_term_penalty().
            EXPECT_FALSE(m.has_term_penalty());
            EXPECT_EQ(m.term_penalty(), 0.0f);
            EXPECT_FALSE(m.has_time_zone());
          }),
  };
  for (const auto& c : cases) c();
}

// A list read from the wire and the message written back.
struct Listed {
  // Wide enough for signed and unsigned 32-bit elements, so lists of either type fit one table
  // without changing a value: -1 stays -1 and 128 stays 128.
  std::vector<int64_t> values;
  std::string reserialized;
};

// The accessor is a template argument and not a parameter, so each instantiation is an ordinary
// function of one string. That lets the table store readers for different messages and fields
// under one pointer type.
template <typename M, auto kList>
Listed ReadList(const std::string& wire) {
  bool ok = false;
  const M m = ParsePartial<M>(wire, &ok);
  EXPECT_TRUE(ok);
  // The reference points into the local message, so the elements are copied into the vector before
  // the function returns.
  const auto& list = kList(m);
  return {std::vector<int64_t>(list.begin(), list.end()), m.SerializeAsString()};
}

// The trailing return type makes this accessor, and those below, return the message's own list by
// reference; plain deduction would return a copy of it.
constexpr auto kHouseNumbers = [](const NumberRange& m) -> const auto& {
  return m.house_numbers();
};
constexpr auto kDistances = [](const NumberRange& m) -> const auto& { return m.distances(); };
constexpr auto kAddressDocNumbers = [](const AddressSetProto::Address& m) -> const auto& {
  return m.doc_numbers();
};
constexpr auto kLocated = [](const PackedConflatedAddress& m) -> const auto& {
  return m.located_numbers();
};
constexpr auto kDeltas = [](const PackedConflatedAddress& m) -> const auto& {
  return m.location_deltas();
};
constexpr auto kUnlocated = [](const PackedConflatedAddress& m) -> const auto& {
  return m.unlocated_numbers();
};

// A parser must accept a repeated number field in packed and in unpacked form, whatever its
// declaration says; the declaration decides only how it is written. For example, 0x0A 0x02 0x05
// 0x07 is field 1 as a packed run of two bytes, and it comes back as 0x08 0x05 0x08 0x07 because
// house numbers are declared unpacked. Distances go the other way. The house number -1 takes ten
// bytes, since a negative int32 is sign-extended to 64 bits before it is written as a varint.
TEST(FeatureMessagesTest, ListsAreReadEitherWayAndWrittenAsDeclared) {
  // The limits are for the zigzag row. Their encoded forms need five bytes each and the other
  // three values one byte each, so the packed run has length 5 + 5 + 1 + 1 + 1 = 13, the 0x0D in
  // the expected bytes.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    const char* name;
    Listed (*read)(const std::string&);
    std::string wire;
    std::vector<int64_t> values;
    // May differ from wire, because the output follows the declared form and not the form that was
    // read.
    std::string reserialized;
  } cases[] = {
      {"house numbers packed",
       ReadList<NumberRange, kHouseNumbers>,
       Bytes({0x0A, 0x02, 0x05, 0x07}),
       {5, 7},
       Bytes({0x08, 0x05, 0x08, 0x07})},
      {"negative house number",
       ReadList<NumberRange, kHouseNumbers>,
       Bytes({0x0A, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       {-1},
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"distances unpacked",
       ReadList<NumberRange, kDistances>,
       Bytes({0x20, 0x00, 0x20, 0x32, 0x20, 0x64}),
       {0, 50, 100},
       Bytes({0x22, 0x03, 0x00, 0x32, 0x64})},
      {"address doc numbers packed",
       ReadList<AddressSetProto::Address, kAddressDocNumbers>,
       Bytes({0x1A, 0x03, 0x01, 0x80, 0x01}),
       {1, 128},
       Bytes({0x18, 0x01, 0x18, 0x80, 0x01})},
      {"address doc numbers unpacked",
       ReadList<AddressSetProto::Address, kAddressDocNumbers>,
       Bytes({0x18, 0x04, 0x18, 0x09}),
       {4, 9},
       Bytes({0x18, 0x04, 0x18, 0x09})},
      {"located numbers unpacked",
       ReadList<PackedConflatedAddress, kLocated>,
       Bytes({0x08, 0x0A, 0x08, 0x0C}),
       {10, 12},
       Bytes({0x0A, 0x02, 0x0A, 0x0C})},
      // Zigzag: min -> 0xFFFFFFFF, max -> 0xFFFFFFFE, -1 -> 1, 0 -> 0, 1 -> 2.
      {"deltas unpacked at the 32-bit edges",
       ReadList<PackedConflatedAddress, kDeltas>,
       Bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x10, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x10, 0x01,
              0x10, 0x00, 0x10, 0x02}),
       {kMin, kMax, -1, 0, 1},
       Bytes({0x12, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00,
              0x02})},
      {"deltas packed",
       ReadList<PackedConflatedAddress, kDeltas>,
       Bytes({0x12, 0x02, 0x09, 0x06}),
       {-5, 3},
       Bytes({0x12, 0x02, 0x09, 0x06})},
      {"unlocated numbers unpacked",
       ReadList<PackedConflatedAddress, kUnlocated>,
       Bytes({0x18, 0x0E}),
       {14},
       Bytes({0x1A, 0x01, 0x0E})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Listed listed = c.read(c.wire);
    EXPECT_EQ(listed.values, c.values);
    EXPECT_EQ(listed.reserialized, c.reserialized);
  }
}

TEST(FeatureMessagesTest, TermKeepsEveryKindOnTheWire) {
  // A literal and a separator in one term: both fields stay; which one counts is the reader's
  // rule.
  const std::string wire = Bytes({0x0A, 0x03, 0x0A, 0x01, 'a', 0x22, 0x03, 0x0A, 0x01, ','});
  // The tag 0x0A is field 1, the literal, and 0x22 is field 4, the separator. If the kinds were
  // members of a oneof, parsing the second would discard the first.
  const AddressSetProto::Term term = ParsePartial<AddressSetProto::Term>(wire);
  EXPECT_TRUE(term.has_literal());
  EXPECT_TRUE(term.has_separator());
  EXPECT_FALSE(term.has_reference());
  EXPECT_EQ(term.literal().text(), "a");
  EXPECT_EQ(term.separator().text(), ",");
  EXPECT_EQ(term.SerializeAsString(), wire);

  // A line break without its separator reads an empty one of precedence 0.
  const AddressSetProto::Term newline =
      ParsePartial<AddressSetProto::Term>(Bytes({0x2A, 0x02, 0x08, 0x03}));
  EXPECT_EQ(newline.newline().importance(), 3);
  // Text and precedence come from a default instance, since the two bytes inside the line break
  // hold only its importance.
  EXPECT_EQ(newline.newline().separator().text(), "");
  EXPECT_EQ(newline.newline().separator().precedence(), 0);
}

// Term set 0: "Main St" (en), ", " (precedence 2), a range, a line break with "\n".
// Term set 1: a reference to the document itself, "Springfield".
std::string TermSet0() {
  // Each outer field 1 wraps one term, and the field number just inside it selects the kind: 1
  // literal, 3 range, 4 separator, 5 line break. The order of the terms is the order of the text,
  // so 4 may come before 3 here without disturbing the round trip.
  return LengthField(1, LengthField(1, LengthField(1, "Main St") + LengthField(2, "en"))) +
         LengthField(1, LengthField(4, LengthField(1, ", ") + VarintField(2, 2))) +
         LengthField(1, LengthField(3, VarintField(1, 1))) +
         LengthField(1, LengthField(5, VarintField(1, 1) + LengthField(2, LengthField(1, "\n"))));
}
std::string TermSet1() {
  // The document number 0 is written out and not left to the default, so that the parsed reference
  // reports it as present.
  return LengthField(1, LengthField(2, VarintField(1, 0) + VarintField(2, 3) + VarintField(4, 1))) +
         LengthField(1, LengthField(1, LengthField(1, "Springfield")));
}

// Address 0 uses term sets 0 and 1 of its own set and carries two documents; address 1 shares
// term set 0; address 2 borrows term set 2 of document 5 and, for the other variant, term set 0
// of the document that term_set_doc_number names.
std::string AddressSetWire() {
  // At the top level, field 1 is a term set, field 2 an address and field 3 term_set_doc_number.
  // Inside an address, field 1 is the term set, field 2 the alternate one, and each field 3 adds a
  // document number. Fields are laid out in ascending number order because the tests compare the
  // serialized message with these bytes.
  return LengthField(1, TermSet0()) + LengthField(1, TermSet1()) +
         LengthField(2, LengthField(1, VarintField(1, 0)) + LengthField(2, VarintField(1, 1)) +
                            VarintField(3, 4) + VarintField(3, 9)) +
         LengthField(2, LengthField(1, VarintField(1, 0))) +
         LengthField(2, LengthField(1, VarintField(1, 2) + VarintField(2, 5)) +
                            LengthField(2, VarintField(1, 0) + VarintField(2, 0))) +
         VarintField(3, 12);
}

TEST(FeatureMessagesTest, AddressSetWithSharedAndBorrowedTermSetsRoundTrips) {
  const std::string wire = AddressSetWire();
  bool ok = false;
  const AddressSetProto set = ParsePartial<AddressSetProto>(wire, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(set.term_sets_size(), 2);
  ASSERT_EQ(set.addresses_size(), 3);
  EXPECT_EQ(set.term_set_doc_number(), 12u);
  EXPECT_EQ(set.addresses(0).doc_numbers_size(), 2);
  // An absent document number is what marks a term set of the address's own set, so presence must
  // survive parsing.
  EXPECT_FALSE(set.addresses(0).term_set().has_doc_number());
  EXPECT_FALSE(set.addresses(1).has_alt_term_set());
  // Index 0 is also the default, so it does not show that an alternate term set exists; a reader
  // has to test has_alt_term_set() first.
  EXPECT_EQ(set.addresses(1).alt_term_set().index(), 0u);
  EXPECT_EQ(set.addresses(2).term_set().doc_number(), 5u);
  // A document number of 0 that is present means something other than an absent one. Dropping the
  // zero on output would turn a borrowed term set into one of the set's own.
  EXPECT_TRUE(set.addresses(2).alt_term_set().has_doc_number());
  EXPECT_EQ(set.addresses(2).alt_term_set().doc_number(), 0u);
  EXPECT_EQ(set.SerializeAsString(), wire);

  // The copy is compared through its bytes, which also covers fields that have no expectation of
  // their own above.
  const AddressSetProto copy(set);
  EXPECT_EQ(copy.SerializeAsString(), wire);

  // Term sets are stored in the address set as serialized bytes, so parsing the outer message does
  // not check them. Each needs its own parse and its own test of ok.
  const auto terms = ParsePartial<AddressSetProto::TermSet>(set.term_sets(0), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(terms.terms_size(), 4);
  EXPECT_EQ(terms.terms(0).literal().language(), "en");
  EXPECT_EQ(terms.terms(1).separator().precedence(), 2);
  EXPECT_TRUE(terms.terms(2).range().flag());
  EXPECT_EQ(terms.terms(3).newline().separator().text(), "\n");
  // Comparing with the builder's result shows that the nested bytes passed through the outer
  // message untouched.
  EXPECT_EQ(terms.SerializeAsString(), TermSet0());
  const auto others = ParsePartial<AddressSetProto::TermSet>(set.term_sets(1), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(others.terms_size(), 2);
  EXPECT_TRUE(others.terms(0).reference().has_doc_number());
  EXPECT_EQ(others.terms(0).reference().doc_number(), 0u);
  EXPECT_TRUE(others.terms(0).reference().flag4());
  EXPECT_EQ(others.SerializeAsString(), TermSet1());
}

TEST(FeatureMessagesTest, FeatureRecordWithEveryFieldRoundTrips) {
  // Two entries of the repeated field 1. The second has only its first field, to show that the
  // other two are optional.
  const std::string phones =
      LengthField(
          1, LengthField(1, "+1 (555) 010") + LengthField(2, "main") + LengthField(3, "+1555010")) +
      LengthField(1, LengthField(1, "*99"));
  // Fields 1 and 3 hold plain varints, while the deltas in field 2 are zigzag encoded by hand: -5
  // becomes 9, 3 becomes 6, 7 becomes 14 and -2 becomes 3. PackedField writes the numbers it is
  // given, so leaving out ZigZag32 would make the parsed deltas wrong.
  const std::string conflated =
      PackedField(1, {10, 12}) +
      PackedField(2, {ZigZag32(-5), ZigZag32(3), ZigZag32(7), ZigZag32(-2)}) + PackedField(3, {14});
  // Fields 1 to 15 appear in ascending order, and each list uses its declared form, such as
  // unpacked house numbers and packed distances. Any other layout could parse to the same values
  // and still fail the byte comparison at the end. The floats are sums of powers of two, so they
  // can be compared exactly.
  const std::string wire =
      VarintField(1, 0x0123456789ABCDEF) +
      LengthField(2, FloatField(1, 48.5f) + FloatField(2, -122.25f)) +
      LengthField(3, Bytes({0x01, 0x02, 0x03, 0x04})) + VarintField(4, 212) +
      LengthField(5, LengthField(1, "Main St") + LengthField(2, "x")) +
      LengthField(5, LengthField(1, "Hauptstr.")) + LengthField(6, Bytes({0x80, 0x00})) +
      LengthField(7, AddressSetWire()) +
      LengthField(8, VarintField(1, 1) + VarintField(1, 3) + VarintField(1, 5) + VarintField(2, 1) +
                         VarintField(3, 7) + PackedField(4, {0, 50, 100})) +
      LengthField(9, Bytes({0x02, 0x04, 0x06, 0x08})) +
      LengthField(10, VarintField(1, 45) + LengthField(2, "schedule") + LengthField(3, "summary") +
                          VarintField(4, 12) + LengthField(5, phones)) +
      FloatField(11, 0.5f) + LengthField(12, Bytes({0x00, 0x00, 0x07})) + VarintField(13, 17) +
      LengthField(14, "t") + LengthField(15, conflated);
  bool ok = false;
  const FeatureDataProto feature = ParsePartial<FeatureDataProto>(wire, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(feature.fingerprint(), 0x0123456789ABCDEFu);
  EXPECT_EQ(feature.point().lng_degrees(), -122.25f);
  EXPECT_EQ(feature.feature_type(), 212u);
  ASSERT_EQ(feature.original_names_size(), 2);
  EXPECT_EQ(feature.original_names(0).extra(), "x");
  ASSERT_EQ(feature.address_set_size(), 1);
  // The address set is held as bytes inside the record, so it is compared as a string and needs no
  // parse here.
  EXPECT_EQ(feature.address_set(0), AddressSetWire());
  ASSERT_EQ(feature.number_ranges_size(), 1);
  EXPECT_EQ(feature.number_ranges(0).house_numbers_size(), 3);
  EXPECT_EQ(feature.number_ranges(0).distances(2), 100);
  EXPECT_TRUE(feature.number_ranges(0).same_parity());
  EXPECT_EQ(feature.placesheet_details().rating_tenths(), 45u);
  EXPECT_EQ(feature.term_penalty(), 0.5f);
  EXPECT_EQ(feature.time_zone(), 17);
  EXPECT_EQ(feature.text14(), "t");
  EXPECT_EQ(feature.SerializeAsString(), wire);

  // Phones and the conflated address are also nested as bytes. The successful parse of the record
  // says nothing about their content, so they are parsed separately.
  const auto simple = ParsePartial<SimplePhonesProto>(feature.placesheet_details().phones());
  ASSERT_EQ(simple.phones_size(), 2);
  EXPECT_EQ(simple.phones(0).dial_number(), "+1555010");
  // The number "*99" was given without a dial number; a reader has to test for presence before
  // using that field.
  EXPECT_FALSE(simple.phones(1).has_dial_number());
  EXPECT_EQ(simple.SerializeAsString(), phones);
  const auto packed = ParsePartial<PackedConflatedAddress>(feature.conflated_address());
  // Zigzag is undone by the parser, so the signed values come back. The expected vector stands in
  // extra parentheses because the macro would otherwise split its braces at the commas.
  EXPECT_EQ(std::vector<int32_t>(packed.location_deltas().begin(), packed.location_deltas().end()),
            (std::vector<int32_t>{-5, 3, 7, -2}));
  EXPECT_EQ(packed.SerializeAsString(), conflated);
}

TEST(FeatureMessagesTest, DescriptorNamingEveryColumnEncodingRoundTrips) {
  // The nesting reads, from outside in, string_format, prefix_length, length_format, fixed_int and
  // num_bytes = 2. The group size 8192 differs from the default 4096, so a dropped field would be
  // noticed.
  const std::string ungrouped_header =
      LengthField(2, LengthField(1, LengthField(1, LengthField(1, VarintField(1, 2))))) +
      VarintField(3, 1) + VarintField(4, 8192);
  const std::string hit_rank = FloatField(1, 0.25f) + FloatField(2, 0.75f) + VarintField(3, 3);
  // One entry for each column encoding, numbered 1 to 7 in order. Inside field 5, the string
  // source picks the grouped layout, with field 4 set to 1 for ZLIB. The last entry holds an empty
  // message: two bytes, a tag and a length of 0, which still count as present.
  const std::string source =
      LengthField(1, LengthField(2, LengthField(1, LengthField(1, hit_rank)))) +
      LengthField(2, VarintField(1, 1)) + LengthField(3, VarintField(1, 1)) +
      LengthField(4, VarintField(1, 1)) +
      LengthField(5, LengthField(4, LengthField(3, "old descriptor") + VarintField(4, 1))) +
      LengthField(6, VarintField(2, 1)) + LengthField(7, LengthField(1, ""));
  const std::string wire = LengthField(1, LengthField(3, source));
  bool ok = false;
  const auto descriptor = ParsePartial<FeatureSourceDescriptorProto>(wire, &ok);
  ASSERT_TRUE(ok);
  const ProtoFeatureSource& s = descriptor.format().proto_feature_source();
  EXPECT_EQ(s.index_names().keyless_trie().hit_rank().min_fixed().bits(), 3);
  EXPECT_EQ(s.polyline().precision(), PolylineEncodingProto::E6);
  EXPECT_TRUE(s.viewport().has_format());
  EXPECT_TRUE(s.access_points().packed());
  // The older descriptor sits inside the grouped layout as text, so it does not make the ungrouped
  // layout present.
  EXPECT_FALSE(s.string_source().has_ungrouped());
  EXPECT_EQ(s.string_source().grouped().ungrouped_descriptor(), "old descriptor");
  EXPECT_EQ(s.string_source().grouped().compression(), ZLIB);
  EXPECT_TRUE(s.formatted_address().as_address_set());
  ASSERT_TRUE(s.conflated_address().has_as_packed_conflated_address());
  // The nested message was sent empty, so true is the default of enabled and not a value from the
  // wire.
  EXPECT_TRUE(s.conflated_address().as_packed_conflated_address().enabled());
  EXPECT_EQ(descriptor.SerializeAsString(), wire);

  const auto header = ParsePartial<UngroupedStringSourceHeaderProto>(ungrouped_header);
  EXPECT_EQ(header.string_format().prefix_length().length_format().fixed_int().num_bytes(), 2);
  EXPECT_TRUE(header.partitioned());
  EXPECT_EQ(header.group_size(), 8192);
  EXPECT_EQ(header.SerializeAsString(), ungrouped_header);
  // The ungrouped header is embedded whole as field 1. Field 2 is a compression of 0, which equals
  // the default but was set explicitly, so it must be written back.
  const std::string grouped_header =
      LengthField(1, ungrouped_header) + VarintField(2, 0) + VarintField(3, 1) + VarintField(4, 1);
  EXPECT_EQ(Reserialize<GroupedStringSourceHeaderProto>(grouped_header), grouped_header);
}

TEST(FeatureMessagesTest, StringSourceLayoutsAreIndependentFields) {
  // Field 3 is the ungrouped layout with its flag set, and field 4 the grouped one with an
  // explicit compression of 0. Because both can be present at once, code that picks a layout
  // cannot assume that one excludes the other.
  const std::string wire = LengthField(3, VarintField(1, 1)) + LengthField(4, VarintField(4, 0));
  const auto source = ParsePartial<StringSourceProto>(wire);
  EXPECT_TRUE(source.has_ungrouped());
  EXPECT_TRUE(source.has_grouped());
  EXPECT_TRUE(source.ungrouped().flag());
  EXPECT_EQ(source.SerializeAsString(), wire);
  // Unused field numbers travel as unknown bytes.
  EXPECT_EQ(Reserialize<FormattedAddressEncodingProto>(Bytes({0x08, 0x01, 0x10, 0x01})),
            Bytes({0x10, 0x01, 0x08, 0x01}));
  // The tag 0x0A is field 1, which this message does not define, and 0x1A is field 3. Unknown
  // bytes are written after the known fields, so the two change places and the output differs from
  // the input although nothing is lost.
  EXPECT_EQ(Reserialize<StringSourceProto>(Bytes({0x0A, 0x00, 0x1A, 0x00})),
            Bytes({0x1A, 0x00, 0x0A, 0x00}));
}

TEST(FeatureMessagesTest, TypeNamesOfTheDefaultOnlyClasses) {
  EXPECT_EQ(FeatureDataProto::Rect::default_instance().GetTypeName(),
            "lumo_zud_offline.search.FeatureDataProto.Rect");
  EXPECT_EQ(DeprecatedFeatureEncodingProto::AsProto::default_instance().GetTypeName(),
            "lumo_zud_offline.search.DeprecatedFeatureEncodingProto.AsProto");
  // Walks from a default instance through two absent messages to an enum default, so no step needs
  // a presence test.
  EXPECT_EQ(DeprecatedFeatureEncodingProto::default_instance().as_proto().viewport().format(),
            ViewportEncodingProto::DELTA_E7);
  // The name of a nested type lists every enclosing message, joined with dots, so moving a type to
  // another parent changes it.
  EXPECT_EQ(SimplePhonesProto::SimplePhoneProto().GetTypeName(),
            "lumo_zud_offline.search.FeatureDataProto.PlacesheetDetailsProto.SimplePhonesProto."
            "SimplePhoneProto");
  EXPECT_EQ(AccessPointsEncodingProto().GetTypeName(),
            "lumo_zud_offline.search.AccessPointsEncodingProto");
}

}  // namespace

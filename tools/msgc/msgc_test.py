"""Tests of msgc: schema parsing, type resolution and the emitted code of small schemas."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cpp  # noqa: E402
import schema  # noqa: E402

SMALL = """
syntax = "proto2";
// A comment.
package a.b;
option source_path = "a/b/small.pb.cc";
enum Mode { FIRST = 1; SECOND = 2; }
message Outer {
  option arena_enabled = true;
  message Inner { optional int32 v = 1; }
  enum Kind { K0 = 0; K1 = 1; }
  optional Inner inner = 3;
  repeated sint32 values = 1 [packed = true];
  optional string name = 2 [default = "n\\"x"];
  optional Mode mode = 4;
  optional Kind kind = 5 [default = K1];
  extensions 100 to max;
}
package c;
message Other { required .a.b.Outer outer = 1; repeated bytes blobs = 16; }
message Plain {}
"""


def generate(text):
    parsed = schema.parse(text, "a/b/small.proto")
    schema.resolve([parsed])
    emitter = cpp.Emitter(parsed, "a/b/small.pb.h", parsed.options.get("source_path"))
    return parsed, emitter.header([]), emitter.source([])


class ParseTest(unittest.TestCase):
    def test_packages_nesting_options_and_ranges(self):
        parsed, _, _ = generate(SMALL)
        names = [m.full_name for m in parsed.all_messages()]
        self.assertEqual(names, ["a.b.Outer", "a.b.Outer.Inner", "c.Other", "c.Plain"])
        outer = parsed.messages[0]
        self.assertTrue(outer.arena_enabled)
        self.assertEqual(outer.extension_ranges, [(100, 536870912)])
        self.assertEqual([f.number for f in outer.fields], [3, 1, 2, 4, 5])
        self.assertEqual(outer.fields[2].options["default"], 'n"x')
        self.assertEqual(parsed.messages[1].fields[0].resolved, outer)
        self.assertEqual(outer.fields[0].resolved.full_name, "a.b.Outer.Inner")
        self.assertEqual(outer.fields[3].kind, "enum")

    def test_messages_without_a_package(self):
        parsed = schema.parse("message EventIdMessage { optional int64 t = 1; }")
        schema.resolve([parsed])
        self.assertEqual(parsed.messages[0].full_name, "EventIdMessage")

    def test_errors(self):
        bad = [
            ("message M { optional int32 a = 1; optional int32 b = 1; }", "used twice"),
            ("message M { optional int32 a = 0; }", "invalid number"),
            ("message M { optional int32 a = 19000; }", "invalid number"),
            ("message M { optional Missing a = 1; }", "unknown type"),
            ("message M { optional string a = 1 [packed = true]; }", "cannot be packed"),
            ("message M { extensions 5 to 9; optional int32 a = 7; }", "extension range"),
            ("message M { optional int32 a = 1 }", "expected ';'"),
            ('syntax = "proto3";', "proto2"),
            ("message M { optional int32 a = 1; }\nmessage M {}", "defined twice"),
            ("message M { oneof o { int32 a = 1; } }", "must be a message"),
            ("enum E { A = 1; } message M { oneof o { E a = 1; } }", "must be a message"),
            ("message M { oneof o { } }", "no fields"),
            ("message M { oneof o { M a = 1; } oneof o { M b = 2; } }", "declared twice"),
            ("message M { oneof o { M a = 1; } optional int32 b = 1; }", "used twice"),
            ("enum E { A = 2147483648; }", "32 bits"),
            ("enum E { A = 1; A = 2; }", "used twice"),
            ('message M { optional string s = 1 [default = "\\u0100"]; }', "bad string"),
            ("message E { extensions 10 to 20; } message M { extend E { repeated M x = 10; } }",
             "only optional"),
            ("message E { extensions 10 to 20; } message M { extend E { optional int32 x = 10; } }",
             "message type"),
            ("message E { extensions 10 to 20; } message M { extend E { optional M x = 21; } }",
             "no extension range"),
            ("message E {} message M { extend E { optional M x = 1; } }", "no extension range"),
            ("message M { extend Nope { optional M x = 1; } }", "is no message"),
            ("message E { extensions 10 to 20; } message M { optional int32 x = 1; "
             "extend E { optional M x = 10; } }", "used twice"),
            ("message E { extensions 10 to 20; } message M { extend E { optional M x = 10; } } "
             "message N { extend E { optional N y = 10; } }", "used twice"),
        ]
        for text, message in bad:
            with self.assertRaises(schema.SchemaError, msg=text) as context:
                schema.resolve([schema.parse(text, "bad.proto")])
            self.assertIn(message, str(context.exception), text)


class EmitTest(unittest.TestCase):
    def setUp(self):
        _, self.header, self.source = generate(SMALL)

    def test_namespaces_type_names_and_arena_flag(self):
        self.assertIn("namespace a {\nnamespace b {", self.header)
        self.assertIn("class Outer_Inner final : public ::zud::MessageLite", self.header)
        self.assertIn('GetTypeName() const override { return "a.b.Outer.Inner"; }', self.header)
        self.assertIn("static constexpr bool kArenaEnabled = true;", self.header)
        self.assertIn("using Inner = Outer_Inner;", self.header)
        self.assertIn("static constexpr Outer_Kind K1 = Outer_K1;", self.header)

    def test_parser_tags_cutoff_and_shortcuts(self):
        # Field 16 of Other needs a two-byte tag: the cutoff covers it.
        self.assertIn("ReadTagWithCutoff(16383u)", self.source)
        self.assertIn("ReadTagWithCutoff(127u)", self.source)
        # Packed field 1 also accepts the unpacked tag 8, and the other way round.
        self.assertIn("if (tag == 8u) {", self.source)
        self.assertIn("} else if (tag == 10u) {", self.source)
        # After field 3 (declared first) the parser expects field 1 next, in its packed form.
        self.assertIn("if (input->ExpectTag(10u)) goto parse_packed_values;", self.source)
        # Repeated unpacked fields loop on their own tag.
        self.assertIn("if (input->ExpectTag(130u)) goto parse_blobs;", self.source)
        self.assertIn("if (input->ExpectAtEnd()) goto success;", self.source)
        # Extension range [100, max) goes to the extension set.
        self.assertIn("if (tag >= 800u && tag < 4294967295u) {", self.source)
        self.assertIn("_extensions_.ParseField(tag, input, &default_instance(), &unknown)",
                      self.source)

    def test_serializer_orders_fields_by_number_with_extensions_in_place(self):
        body = self.source[self.source.index("void Outer::SerializeWithCachedSizes"):]
        body = body[:body.index("\n}\n")]
        order = [body.index(s) for s in ("WIRETYPE_LENGTH_DELIMITED", "WriteString(2",
                                         "WriteMessage(3", "WriteEnum(4", "WriteEnum(5",
                                         "SerializeWithCachedSizes(100, 536870912",
                                         "WriteString(unknown_fields())")]
        self.assertEqual(order, sorted(order))

    def test_defaults_and_self_merge_path(self):
        self.assertIn('constexpr char kSourcePath[] = "a/b/small.pb.cc";', self.source)
        self.assertIn('new std::string("n\\"x", 3)', self.source)
        self.assertIn("kind_ = ::a::b::Outer_K1;", self.source)
        self.assertIn("mode_ = ::a::b::FIRST;", self.source)
        self.assertIn("MergeFromFail(kSourcePath, __LINE__)", self.source)

    def test_initializer_wires_defaults_and_registers_shutdown(self):
        self.assertIn("::c::Other_default_instance_->outer_ = const_cast<::a::b::Outer*>("
                      "&::a::b::Outer::default_instance());", self.source)
        self.assertIn("::zud::OnShutdown(&ShutdownFile_a_b_small_proto);", self.source)
        self.assertIn("if (!::zud::internal::FileInitOnce(&file_initialized)) return;",
                      self.source)

    def test_singular_messages_can_be_released(self):
        self.assertIn("  ::a::b::Outer_Inner* release_inner();", self.header)
        body = self.header[self.header.index("inline ::a::b::Outer_Inner* Outer::release_inner() {"):]
        body = body[:body.index("\n}\n")]
        order = [body.index(s) for s in ("_has_bits_[0] &= ~0x1u;", "inner_ = nullptr;",
                                         "if (released != nullptr && arena_ != nullptr) {",
                                         "copy->MergeFrom(*released);", "return released;")]
        self.assertEqual(order, sorted(order))

    def test_required_fields_make_is_initialized(self):
        self.assertIn("bool Other::IsInitialized() const {", self.source)
        self.assertIn("if (!((_has_bits_[0] & 0x1u) != 0)) return false;", self.source)
        self.assertIn("bool IsInitialized() const override { return true; }", self.header)


ONEOF = """
package p;
enum Wide { W0 = 0; W1 = 1; W2 = 2; W3 = 3; }
enum Many { A = 1; B = 3; C = 5; D = 7; E = 9; F = -1; }
message Leaf {}
message Choice {
  optional int32 before = 1;
  oneof pick {
    Leaf leaf = 2;
    Choice self = 3;
  }
  optional int32 after = 4;
  optional bytes raw = 5 [default = "\\377\\000"];
  optional double low = 6 [default = -inf];
}
"""


class OneofAndEnumTest(unittest.TestCase):
    def setUp(self):
        self.parsed = schema.parse(ONEOF, "p.proto")
        schema.resolve([self.parsed])
        emitter = cpp.Emitter(self.parsed, "p.pb.h", "p.pb.cc")
        self.header, self.source = emitter.header([]), emitter.source([])

    def test_oneof_members_take_no_presence_bit(self):
        choice = self.parsed.messages[1]
        self.assertEqual(choice.oneofs[0][0], "pick")
        self.assertEqual([f.name for f in choice.oneofs[0][1]], ["leaf", "self"])
        self.assertEqual(choice.presence_bit(choice.fields[3]), 1)  # after
        self.assertEqual(choice.presence_bit_count, 4)
        self.assertIn("PickCase pick_case() const", self.header)
        self.assertIn("kSelf = 3,", self.header)
        self.assertIn("bool has_leaf() const { return _pick_case_ == 2; }", self.header)
        # The default instance holds nothing: its oneof is not wired to a default.
        self.assertNotIn("_default_instance_->pick_", self.source)
        self.assertIn("if (_pick_case_ == 3) ::zud::WireFormatLite::WriteMessage(3, self(), "
                      "output);", self.source)

    def test_enum_validity_by_ranges_or_switch(self):
        self.assertIn("return (value >= 0 && value <= 3);", self.source)
        self.assertIn("    case -1:\n    case 1:\n", self.source)

    def test_bytes_and_infinite_defaults(self):
        self.assertIn('new std::string("\\377\\000", 2)', self.source)
        self.assertIn("low_ = -std::numeric_limits<double>::infinity();", self.source)


GROUPS = """
package g;
definition_group 1;
definition_group 2 after 3, 1;
definition_group 3;  // enums only
enum Kind { option definition_group = 3; K0 = 0; }
message Leaf { option definition_group = 1; optional string s = 1 [default = "d"]; }
message Node {
  option definition_group = 2;
  message Inner { optional Leaf leaf = 1; }
  optional Leaf leaf = 1;
  optional Inner inner = 2;
  optional Kind kind = 3;
}
"""


def generate_groups(text):
    parsed = schema.parse(text, "g.proto")
    schema.resolve([parsed])
    emitter = cpp.Emitter(parsed, "g.pb.h", "g.pb")
    return parsed, emitter.header([]), emitter.source([])


class DefinitionGroupTest(unittest.TestCase):
    def test_groups_collect_their_classes_and_nested_ones_inherit(self):
        parsed, _, _ = generate_groups(GROUPS)
        self.assertEqual([g.number for g in parsed.groups], [1, 2, 3])
        self.assertEqual(parsed.groups[1].after, [3, 1])
        self.assertEqual([m.full_name for m in parsed.groups[1].messages],
                         ["g.Node", "g.Node.Inner"])
        self.assertEqual([e.full_name for e in parsed.groups[2].enums], ["g.Kind"])
        self.assertEqual(parsed.groups[2].messages, [])

    def test_group_build_order_and_accessors(self):
        _, header, source = generate_groups(GROUPS)
        self.assertIn("void InitDefaults_g_proto_Group2();", header)
        self.assertIn("const int* InitDefaults_g_proto_GroupsCreated(int* count);", header)
        self.assertIn("friend void ::InitDefaults_g_proto_Group2();", header)
        body = source[source.index("void InitDefaults_g_proto_Group2() {"):]
        body = body[:body.index("\n}\n")]
        order = [body.index(s) for s in (
            "FileInitOnce(&group2_built)", "InitDefaults_g_proto_Group3();",
            "InitDefaults_g_proto_Group1();", "groups_created[groups_created_count++] = 2;",
            "Node_default_instance_ = new", "Node_Inner_default_instance_ = new",
            "Node_default_instance_->leaf_ =", "Node_Inner_default_instance_->leaf_ =",
            "OnShutdown(&ShutdownFile_g_proto_Group2)")]
        self.assertEqual(order, sorted(order))
        # The default-value string is made by its class's group, which its constructor runs.
        self.assertIn("if (Leaf_s_default_ == nullptr) InitDefaults_g_proto_Group1();", source)
        group1 = source[source.index("void InitDefaults_g_proto_Group1() {"):]
        self.assertLess(group1.index('new std::string("d", 1)'),
                        group1.index("Leaf_default_instance_ = new"))
        self.assertIn("DefaultInstance(&Node_Inner_default_instance_, "
                      "&::InitDefaults_g_proto_Group2)", source)
        # An enum-only group has nothing to delete.
        self.assertNotIn("ShutdownFile_g_proto_Group3", source)
        init = source[source.index("void InitDefaults_g_proto() {"):]
        init = init[:init.index("\n}\n")]
        self.assertEqual([line.strip() for line in init.splitlines()[2:]],
                         ["InitDefaults_g_proto_Group1();", "InitDefaults_g_proto_Group2();",
                          "InitDefaults_g_proto_Group3();"])

    def test_plans_that_would_link_to_a_missing_default_are_rejected(self):
        bad = [
            ("message M { option definition_group = 1; }", "declares none"),
            ("definition_group 1; message M {}", "belongs to no definition group"),
            ("definition_group 1; message M { option definition_group = 2; }", "undeclared"),
            ("definition_group 1; definition_group 1;", "declared twice"),
            ("definition_group 1 after 1;", "cannot build group 1 first"),
            ("definition_group 1 after 4;", "cannot build group 4 first"),
            ("definition_group 0;", "positive"),
            # Group 2 builds group 1 first, whose class links back into group 2 before
            # group 2's classes exist.
            ("definition_group 1; definition_group 2 after 1;"
             "message A { option definition_group = 1; optional B b = 1; }"
             "message B { option definition_group = 2; }", "not built yet"),
            # Two groups that link to each other's classes: whichever is used first misses
            # the other's default.
            ("definition_group 1 after 2; definition_group 2 after 1;"
             "message A { option definition_group = 1; optional B b = 1; }"
             "message B { option definition_group = 2; optional A a = 1; }", "not built yet"),
        ]
        for text, message in bad:
            with self.assertRaises(schema.SchemaError, msg=text) as context:
                generate_groups(text)
            self.assertIn(message, str(context.exception), text)
        # A link to a group not listed first is built on the way (and so accepted), and
        # repeated fields link nothing.
        generate_groups("definition_group 1; definition_group 2;"
                        "message A { option definition_group = 1; optional B b = 1; }"
                        "message B { option definition_group = 2; repeated A a = 1; }")


EXTEND = """
package q;
message Operator {
  optional string type = 1;
  extensions 1000 to max;
}
message Second {
  extend Operator { optional Second ext = 2000; }
  optional int32 v = 1;
}
message First {
  extend Operator { optional First ext = 1000; }
}
"""


class ExtendTest(unittest.TestCase):
    def setUp(self):
        self.parsed = schema.parse(EXTEND, "q.proto")
        schema.resolve([self.parsed])
        emitter = cpp.Emitter(self.parsed, "q.pb.h", "q.pb.cc")
        self.header, self.source = emitter.header([]), emitter.source([])

    def test_extensions_stay_out_of_their_scope_fields(self):
        second = self.parsed.messages[1]
        self.assertEqual(second.fields[0].name, "v")
        self.assertEqual([(e.name, e.number, e.extendee.full_name) for e in second.extensions],
                         [("ext", 2000, "q.Operator")])

    def test_typed_identifiers_and_accessors(self):
        self.assertIn("struct Second_ext_Identifier {\n  using ContainingType = ::q::Operator;\n"
                      "  using Type = ::q::Second;\n  static constexpr int kNumber = 2000;",
                      self.header)
        self.assertIn("static constexpr Second_ext_Identifier ext{};", self.header)
        # The identifiers come before the classes whose members they are.
        self.assertLess(self.header.index("struct First_ext_Identifier"),
                        self.header.index("class Operator final"))
        operator = self.header[self.header.index("class Operator final"):]
        operator = operator[:operator.index("\n};\n")]
        for accessor in ("bool HasExtension(const Id&) const",
                         "const typename Id::Type& GetExtension(const Id&) const",
                         "typename Id::Type* MutableExtension(const Id&)"):
            self.assertIn(accessor, operator)
        self.assertNotIn("HasExtension", self.header[self.header.index("class Second final"):])

    def test_registration_in_declaration_order_after_the_defaults(self):
        body = self.source[self.source.index("void InitDefaults_q_proto() {"):]
        second = body.index("RegisterMessageExtension(&::q::Operator::default_instance(), 2000,")
        first = body.index("RegisterMessageExtension(&::q::Operator::default_instance(), 1000,")
        self.assertLess(body.index("::q::First_default_instance_ = new ::q::First;"), second)
        self.assertLess(second, first)
        self.assertLess(first, body.index("OnShutdown"))


if __name__ == "__main__":
    unittest.main()

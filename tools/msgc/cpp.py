"""C++ emitter of msgc: one .pb.h and one .pb.cc per schema file, on the runtime in
serialization/ (MessageLite, coded streams, WireFormatLite, repeated fields, arenas,
ArenaStringPtr, ExtensionSet)."""

import os

import schema as schema_module
from schema import Enum, Message

W = "::zud::WireFormatLite"

# kind: (C++ member type, ReadPrimitive C++ type, FieldType, wire type, writer suffix, fixed size)
SCALARS = {
    "double": ("double", "double", "TYPE_DOUBLE", 1, "Double", 8),
    "float": ("float", "float", "TYPE_FLOAT", 5, "Float", 4),
    "int64": ("int64_t", "int64_t", "TYPE_INT64", 0, "Int64", None),
    "uint64": ("uint64_t", "uint64_t", "TYPE_UINT64", 0, "UInt64", None),
    "int32": ("int32_t", "int32_t", "TYPE_INT32", 0, "Int32", None),
    "fixed64": ("uint64_t", "uint64_t", "TYPE_FIXED64", 1, "Fixed64", 8),
    "fixed32": ("uint32_t", "uint32_t", "TYPE_FIXED32", 5, "Fixed32", 4),
    "bool": ("bool", "bool", "TYPE_BOOL", 0, "Bool", 1),
    "uint32": ("uint32_t", "uint32_t", "TYPE_UINT32", 0, "UInt32", None),
    "sfixed32": ("int32_t", "int32_t", "TYPE_SFIXED32", 5, "SFixed32", 4),
    "sfixed64": ("int64_t", "int64_t", "TYPE_SFIXED64", 1, "SFixed64", 8),
    "sint32": ("int32_t", "int32_t", "TYPE_SINT32", 0, "SInt32", None),
    "sint64": ("int64_t", "int64_t", "TYPE_SINT64", 0, "SInt64", None),
    "enum": ("int", "int", "TYPE_ENUM", 0, "Enum", None),
}


def class_name(node):
    parts = []
    while node is not None:
        parts.append(node.name)
        node = node.parent
    return "_".join(reversed(parts))


def namespace_of(node):
    return node.package.split(".") if node.package else []


def qualified(node):
    ns = namespace_of(node)
    return "::" + "::".join(ns + [class_name(node)])


def wire_type(field):
    if field.kind in SCALARS:
        return SCALARS[field.kind][3]
    return 2


def tag(field, packed=False):
    return (field.number << 3) | (2 if packed else wire_type(field))


def varint_size(value):
    size = 1
    while value >= 0x80:
        value >>= 7
        size += 1
    return size


def cpp_string_literal(text):
    out = ['"']
    for byte in _bytes_of(text):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def _bytes_of(text):
    """Schema constants hold one character per byte; names are plain ASCII."""
    try:
        return text.encode("latin-1")
    except UnicodeEncodeError:
        return text.encode("utf-8")


def camel(name):
    return "".join(part[:1].upper() + part[1:] for part in name.split("_") if part)


def enum_value_constant(enum, value_name):
    prefix = class_name(enum.parent) + "_" if enum.parent is not None else ""
    return prefix + value_name


def qualified_enum_constant(enum, value_name):
    ns = namespace_of(enum)
    return "::" + "::".join(ns + [enum_value_constant(enum, value_name)])


def default_literal(field):
    default = field.options.get("default")
    kind = field.kind
    if kind == "enum":
        enum = field.resolved
        name = default if default is not None else enum.values[0][0]
        if name not in dict(enum.values):
            raise ValueError("unknown default %s of %s" % (name, field.name))
        return qualified_enum_constant(enum, name)
    if kind == "bool":
        return "true" if default == "true" else "false"
    if default is None:
        return "0"
    if kind in ("float", "double"):
        if default in ("inf", "-inf", "nan"):
            limits = "std::numeric_limits<%s>::" % kind
            return {"inf": limits + "infinity()", "-inf": "-" + limits + "infinity()",
                    "nan": limits + "quiet_NaN()"}[default]
        value = repr(float(default))
        return value + ("f" if kind == "float" else "")
    value = int(default, 0)
    member = SCALARS[kind][0]
    if member == "int32_t":
        return "(%d)" % value if value != -2**31 else "(-2147483647 - 1)"
    if member == "uint32_t":
        return "%du" % value
    if member == "int64_t":
        return "INT64_C(%d)" % value if value != -2**63 else "INT64_MIN"
    return "UINT64_C(%d)" % value


def may_be_uninitialized(message, seen=None):
    """Whether a message of this type can report IsInitialized false."""
    seen = set() if seen is None else seen
    if id(message) in seen:
        return False
    seen.add(id(message))
    for field in message.fields:
        if field.is_required:
            return True
        if field.kind == "message" and may_be_uninitialized(field.resolved, seen):
            return True
    return False


class Emitter:
    def __init__(self, schema, header_path, source_path_option):
        self.schema = schema
        self.header_path = header_path
        self.source_path = source_path_option
        self.stem = os.path.splitext(os.path.basename(schema.path))[0]
        self.init_name = "InitDefaults_" + _identifier(schema.path)
        self.shutdown_name = "ShutdownFile_" + _identifier(schema.path)
        self.groups = schema_module.check_definition_groups(schema)
        self._group_of = {}
        for group in self.groups:
            for message in group.messages:
                self._group_of[id(message)] = group

    def group_init_name(self, group):
        return "%s_Group%d" % (self.init_name, group.number)

    def _builder_of(self, message):
        """The function that creates `message`'s default instance: its definition group's
        build, or the file initialiser when the file has no groups."""
        group = self._group_of.get(id(message))
        return self.group_init_name(group) if group is not None else self.init_name

    # ---- header ------------------------------------------------------------------------
    def header(self, import_headers):
        guard = "ZUD_GENERATED_" + _identifier(self.header_path).upper() + "_"
        out = [
            "// Generated by tools/msgc from %s. Do not edit." % self.schema.path,
            "#ifndef %s" % guard,
            "#define %s" % guard,
            "",
            "#include <cstdint>",
            "#include <limits>",
            "#include <string>",
            "#include <type_traits>",
            "",
            '#include "serialization/arena.h"',
            '#include "serialization/arena_string_ptr.h"',
            '#include "serialization/extension_set.h"',
            '#include "serialization/message_lite.h"',
            '#include "serialization/repeated_field.h"',
            '#include "serialization/repeated_ptr_field.h"',
        ]
        for path in import_headers:
            out.append('#include "%s"' % path)
        out.append("")
        out.append("// The file initialiser: creates this file's default instances (running those of")
        out.append("// the imported files first); returns at once when run again.")
        out.append("void %s();" % self.init_name)
        out.append("")
        if self.groups:
            out.extend([
                "// The builds of the file's definition groups, each run once: the group's flag",
                "// is set first, then the groups it needs are built in their order, then its",
                "// default instances are created and linked. A default-instance accessor runs",
                "// its class's group; the file initialiser runs them all in declaration order."])
            for group in self.groups:
                out.append("void %s();" % self.group_init_name(group))
            out.extend([
                "",
                "// The groups whose default instances have been created, in the order of",
                "// creation; their number in *count.",
                "const int* %s_GroupsCreated(int* count);" % self.init_name])
            out.append("")
        messages = self.schema.all_messages()
        enums = self.schema.all_enums()
        # Every class is declared first, then the enums, then the classes; accessors that
        # need complete sub-message types are defined after all classes.
        for ns, nodes in self._by_namespace(messages):
            out.extend(self._open_namespace(ns))
            for node in nodes:
                out.append("class %s;" % class_name(node))
            for node in nodes:
                for field in node.fields:
                    if field.kind in ("string", "bytes") and not field.is_repeated and \
                            field.options.get("default"):
                        out.append("extern std::string* %s_%s_default_;" % (class_name(node),
                                                                             field.name))
            out.extend(self._close_namespace(ns))
        for ns, nodes in self._by_namespace(messages):
            identifiers = [line for node in nodes for e in node.extensions
                           for line in self._extension_identifier(node, e)]
            if identifiers:
                out.extend(self._open_namespace(ns))
                out.extend(identifiers)
                out.extend(self._close_namespace(ns))
        for ns, nodes in self._by_namespace(enums):
            out.extend(self._open_namespace(ns))
            for node in nodes:
                out.extend(self._enum_decl(node))
            out.extend(self._close_namespace(ns))
        deferred = []
        for ns, nodes in self._by_namespace(messages):
            out.extend(self._open_namespace(ns))
            later = []
            for node in nodes:
                lines, outside = self._class_decl(node)
                out.extend(lines)
                later.extend(outside)
            deferred.append((ns, later))
            out.extend(self._close_namespace(ns))
        for ns, lines in deferred:
            if not lines:
                continue
            out.extend(self._open_namespace(ns))
            out.extend(lines)
            out.extend(self._close_namespace(ns))
        out.append("#endif  // %s" % guard)
        return "\n".join(out) + "\n"

    def _by_namespace(self, nodes):
        groups = []
        for node in nodes:
            ns = namespace_of(node)
            if groups and groups[-1][0] == ns:
                groups[-1][1].append(node)
            else:
                groups.append((ns, [node]))
        # Enums must precede the classes that use them; classes their users. Definition
        # order inside a group follows the schema, which lists dependencies first or
        # forward-declares them.
        return groups

    @staticmethod
    def _open_namespace(ns):
        return ["namespace %s {" % part for part in ns] + [""] if ns else []

    @staticmethod
    def _close_namespace(ns):
        return ["}  // namespace %s" % part for part in reversed(ns)] + [""] if ns else []

    def _enum_decl(self, enum):
        name = class_name(enum)
        out = ["enum %s : int {" % name]
        for value_name, number in enum.values:
            out.append("  %s = %s," % (enum_value_constant(enum, value_name), _int32_literal(number)))
        out.append("};")
        out.append("bool %s_IsValid(int value);" % name)
        out.append("")
        return out

    def _class_decl(self, m):
        name = class_name(m)
        out = []
        outside = []
        a = out.append
        a("class %s final : public ::zud::MessageLite {" % name)
        a(" public:")
        a("  static constexpr bool kArenaEnabled = %s;" % ("true" if m.arena_enabled else "false"))
        a("")
        a("  %s();" % name)
        if m.arena_enabled:
            a("  explicit %s(::zud::Arena* arena);" % name)
        a("  %s(const %s& from);" % (name, name))
        a("  %s& operator=(const %s& from) {" % (name, name))
        a("    CopyFrom(from);")
        a("    return *this;")
        a("  }")
        a("  ~%s() override;" % name)
        a("")
        a("  static const %s& default_instance();" % name)
        a("")
        for nested in m.messages:
            a("  using %s = %s;" % (nested.name, class_name(nested)))
        for enum in m.enums:
            a("  using %s = %s;" % (enum.name, class_name(enum)))
            for value_name, _ in enum.values:
                a("  static constexpr %s %s = %s;" % (class_name(enum), value_name,
                                                       enum_value_constant(enum, value_name)))
            a("  static bool %s_IsValid(int value) { return %s_IsValid(value); }" %
              (enum.name, class_name(enum)))
        a("  std::string GetTypeName() const override { return %s; }" %
          cpp_string_literal(m.full_name))
        a("  %s* New() const override { return New(nullptr); }" % name)
        a("  %s* New(::zud::Arena* arena) const override;" % name)
        if m.arena_enabled:
            a("  ::zud::Arena* GetArena() const override { return arena_; }")
            a("  void* GetMaybeArenaPointer() const override { return arena_; }")
        a("  void Clear() override;")
        if may_be_uninitialized(m) or m.extension_ranges:
            a("  bool IsInitialized() const override;")
        else:
            a("  bool IsInitialized() const override { return true; }")
        a("  void CheckTypeAndMergeFrom(const ::zud::MessageLite& from) override {")
        a("    MergeFrom(static_cast<const %s&>(from));" % name)
        a("  }")
        a("  bool MergePartialFromCodedStream(::zud::CodedInputStream* input) override;")
        a("  size_t ByteSizeLong() const override;")
        a("  void SerializeWithCachedSizes(::zud::CodedOutputStream* output) const override;")
        a("  int GetCachedSize() const override { return _cached_size_; }")
        a("")
        a("  void MergeFrom(const %s& from);" % name)
        a("  void CopyFrom(const %s& from);" % name)
        a("  void Swap(%s* other);" % name)
        a("")
        a("  const std::string& unknown_fields() const { return _unknown_fields_.Get(); }")
        a("  std::string* mutable_unknown_fields() {")
        a("    return _unknown_fields_.Mutable(&::zud::GetEmptyStringAlreadyInited(), arena_);")
        a("  }")
        if m.extension_ranges:
            a("  ::zud::ExtensionSet& extensions() { return _extensions_; }")
            a("  const ::zud::ExtensionSet& extensions() const { return _extensions_; }")
            out.extend(self._extension_accessors(m))
        for extension in m.extensions:
            a("  // extend %s { optional %s %s = %d; }" % (extension.extendee.full_name,
                                                          extension.type_name, extension.name,
                                                          extension.number))
            a("  static constexpr %s %s{};" % (self._identifier_name(m, extension),
                                              extension.name))
        a("")
        for oneof_name, members in m.oneofs:
            out.extend(self._oneof_decls(m, oneof_name, members))
        for field in m.fields:
            if field.oneof is not None:
                inside, later = self._oneof_accessor_decls(m, field)
            else:
                inside, later = self._accessor_decls(m, field, m.presence_bit(field))
            out.extend(inside)
            outside.extend(later)
        a(" private:")
        a("  friend void ::%s();" % self._builder_of(m))
        a("  void SharedCtor();")
        a("  void SharedDtor();")
        a("")
        if m.extension_ranges:
            a("  ::zud::ExtensionSet _extensions_;")
        a("  ::zud::ArenaStringPtr _unknown_fields_;")
        a("  ::zud::Arena* arena_;")
        a("  uint32_t _has_bits_[%d];" % max(1, (m.presence_bit_count + 31) // 32))
        a("  mutable int _cached_size_;")
        for field in m.fields:
            if field.oneof is None:
                out.extend(self._member_decl(field))
        for oneof_name, _ in m.oneofs:
            a("  // The held member of oneof %s (null when none is) and its field number." %
              oneof_name)
            a("  ::zud::MessageLite* %s_;" % oneof_name)
            a("  int _%s_case_;" % oneof_name)
        a("};")
        a("")
        return out, outside

    @staticmethod
    def _identifier_name(scope, extension):
        return "%s_%s_Identifier" % (class_name(scope), extension.name)

    def _extension_identifier(self, scope, extension):
        """The typed identifier of a message extension: an empty literal type that names the
        extended class, the extension's class and its number."""
        return [
            "// The identifier of %s.%s, an extension of %s." % (scope.full_name, extension.name,
                                                                 extension.extendee.full_name),
            "struct %s {" % self._identifier_name(scope, extension),
            "  using ContainingType = %s;" % qualified(extension.extendee),
            "  using Type = %s;" % qualified(extension.resolved),
            "  static constexpr int kNumber = %d;" % extension.number,
            "};",
            "",
        ]

    @staticmethod
    def _extension_accessors(m):
        name = class_name(m)
        check = ('    static_assert(std::is_same_v<typename Id::ContainingType, %s>,\n'
                 '                  "an extension of another class");' % name)
        return [
            "  // Message extensions by typed identifier (for example Param::ext): presence, the",
            "  // value (the type's default instance when absent) and the mutable value, created on",
            "  // first use and owned by the extension set.",
            "  template <typename Id>",
            "  bool HasExtension(const Id&) const {",
            check,
            "    return _extensions_.Has(Id::kNumber);",
            "  }",
            "  template <typename Id>",
            "  const typename Id::Type& GetExtension(const Id&) const {",
            check,
            "    return static_cast<const typename Id::Type&>(",
            "        _extensions_.GetMessage(Id::kNumber, Id::Type::default_instance()));",
            "  }",
            "  template <typename Id>",
            "  typename Id::Type* MutableExtension(const Id&) {",
            check,
            "    return static_cast<typename Id::Type*>(_extensions_.MutableMessage(",
            "        Id::kNumber, %s::TYPE_MESSAGE, Id::Type::default_instance()));" % W,
            "  }",
        ]

    def _field_cpp_type(self, field):
        if field.kind == "enum":
            return qualified(field.resolved)
        if field.kind == "message":
            return qualified(field.resolved)
        return SCALARS[field.kind][0]

    def _member_decl(self, field):
        n = field.name
        if field.is_repeated:
            if field.kind in ("string", "bytes"):
                out = ["  ::zud::RepeatedPtrField<std::string> %s_;" % n]
            elif field.kind == "message":
                out = ["  ::zud::RepeatedPtrField<%s> %s_;" % (qualified(field.resolved), n)]
            else:
                out = ["  ::zud::RepeatedField<%s> %s_;" % (SCALARS[field.kind][0], n)]
            if field.is_packed:
                out.append("  mutable int _%s_cached_byte_size_;" % n)
            return out
        if field.kind in ("string", "bytes"):
            return ["  ::zud::ArenaStringPtr %s_;" % n]
        if field.kind == "message":
            return ["  %s* %s_;" % (qualified(field.resolved), n)]
        return ["  %s %s_;" % (SCALARS[field.kind][0], n)]

    def _accessor_decls(self, m, field, index):
        n = field.name
        word, bit = index // 32, 1 << (index % 32)
        has = "(_has_bits_[%d] & 0x%xu) != 0" % (word, bit)
        set_has = "_has_bits_[%d] |= 0x%xu;" % (word, bit)
        clear_has = "_has_bits_[%d] &= ~0x%xu;" % (word, bit)
        out = []
        later = []
        a = out.append
        a("  // %s %s %s = %d;" % (field.label, field.type_name, n, field.number))
        if field.is_repeated:
            a("  int %s_size() const { return %s_.size(); }" % (n, n))
            if field.kind == "message":
                a("  void clear_%s();" % n)
                later.append("inline void %s::clear_%s() { %s_.Clear(); }" % (class_name(m), n, n))
            else:
                a("  void clear_%s() { %s_.Clear(); }" % (n, n))
            if field.kind in ("string", "bytes"):
                a("  const std::string& %s(int index) const { return %s_.Get(index); }" % (n, n))
                a("  std::string* mutable_%s(int index) { return %s_.Mutable(index); }" % (n, n))
                a("  std::string* add_%s() { return %s_.Add(); }" % (n, n))
                a("  void add_%s(const std::string& value) { %s_.Add()->assign(value); }" % (n, n))
                a("  const ::zud::RepeatedPtrField<std::string>& %s() const { return %s_; }" % (n, n))
                a("  ::zud::RepeatedPtrField<std::string>* mutable_%s() { return &%s_; }" % (n, n))
            elif field.kind == "message":
                t = qualified(field.resolved)
                c = class_name(m)
                a("  const %s& %s(int index) const;" % (t, n))
                a("  %s* mutable_%s(int index);" % (t, n))
                a("  %s* add_%s();" % (t, n))
                a("  const ::zud::RepeatedPtrField<%s>& %s() const { return %s_; }" % (t, n, n))
                a("  ::zud::RepeatedPtrField<%s>* mutable_%s() { return &%s_; }" % (t, n, n))
                later.append("inline const %s& %s::%s(int index) const { return %s_.Get(index); }" %
                             (t, c, n, n))
                later.append("inline %s* %s::mutable_%s(int index) { return %s_.Mutable(index); }" %
                             (t, c, n, n))
                later.append("inline %s* %s::add_%s() { return %s_.Add(); }" % (t, c, n, n))
            else:
                t = self._field_cpp_type(field)
                store = SCALARS[field.kind][0]
                get = "static_cast<%s>(%s_.Get(index))" % (t, n) if field.kind == "enum" else \
                    "%s_.Get(index)" % n
                a("  %s %s(int index) const { return %s; }" % (t, n, get))
                a("  void set_%s(int index, %s value) { %s_.Set(index, value); }" % (n, t, n))
                a("  void add_%s(%s value) { %s_.Add(value); }" % (n, t, n))
                a("  const ::zud::RepeatedField<%s>& %s() const { return %s_; }" % (store, n, n))
                a("  ::zud::RepeatedField<%s>* mutable_%s() { return &%s_; }" % (store, n, n))
            return out, later
        a("  bool has_%s() const { return %s; }" % (n, has))
        if field.kind in ("string", "bytes"):
            default = self._string_default_expr(m, field)
            a("  const std::string& %s() const { return %s_.Get(); }" % (n, n))
            a("  void set_%s(const std::string& value) {" % n)
            a("    %s" % set_has)
            a("    %s_.Set(%s, value, arena_);" % (n, default))
            a("  }")
            a("  void set_%s(const char* value) { set_%s(std::string(value)); }" % (n, n))
            a("  void set_%s(const void* value, size_t size) {" % n)
            a("    set_%s(std::string(static_cast<const char*>(value), size));" % n)
            a("  }")
            a("  std::string* mutable_%s() {" % n)
            a("    %s" % set_has)
            a("    return %s_.Mutable(%s, arena_);" % (n, default))
            a("  }")
            a("  void clear_%s() {" % n)
            a("    %s_.ClearToDefaultNoArena(%s);" % (n, default))
            a("    %s" % clear_has)
            a("  }")
        elif field.kind == "message":
            t = qualified(field.resolved)
            c = class_name(m)
            a("  const %s& %s() const;" % (t, n))
            a("  %s* mutable_%s();" % (t, n))
            a("  // Hands the sub-message to the caller (a heap copy when this message lives on an")
            a("  // arena) and leaves the field absent; null when it was never created.")
            a("  %s* release_%s();" % (t, n))
            a("  void clear_%s();" % n)
            later.append("inline %s* %s::release_%s() {" % (t, c, n))
            later.append("  %s" % clear_has)
            later.append("  %s* released = %s_;" % (t, n))
            later.append("  %s_ = nullptr;" % n)
            later.append("  if (released != nullptr && arena_ != nullptr) {")
            later.append("    %s* copy = new %s;" % (t, t))
            later.append("    copy->MergeFrom(*released);")
            later.append("    released = copy;")
            later.append("  }")
            later.append("  return released;")
            later.append("}")
            later.append("inline const %s& %s::%s() const {" % (t, c, n))
            later.append("  return %s_ != nullptr ? *%s_ : %s::default_instance();" % (n, n, t))
            later.append("}")
            later.append("inline %s* %s::mutable_%s() {" % (t, c, n))
            later.append("  %s" % set_has)
            later.append("  if (%s_ == nullptr) %s_ = ::zud::Arena::CreateMessage<%s>(arena_);" %
                         (n, n, t))
            later.append("  return %s_;" % n)
            later.append("}")
            later.append("inline void %s::clear_%s() {" % (c, n))
            later.append("  if (%s_ != nullptr) %s_->Clear();" % (n, n))
            later.append("  %s" % clear_has)
            later.append("}")
        else:
            t = self._field_cpp_type(field)
            get = "static_cast<%s>(%s_)" % (t, n) if field.kind == "enum" else "%s_" % n
            a("  %s %s() const { return %s; }" % (t, n, get))
            a("  void set_%s(%s value) {" % (n, t))
            a("    %s" % set_has)
            a("    %s_ = value;" % n)
            a("  }")
            a("  void clear_%s() {" % n)
            a("    %s_ = %s;" % (n, default_literal(field)))
            a("    %s" % clear_has)
            a("  }")
        return out, later

    def _oneof_decls(self, m, oneof_name, members):
        case_type = camel(oneof_name) + "Case"
        out = ["  enum %s {" % case_type]
        for field in members:
            out.append("    k%s = %d," % (camel(field.name), field.number))
        out.append("    %s_NOT_SET = 0," % oneof_name.upper())
        out.append("  };")
        out.append("  // The field number of the member that oneof %s holds, 0 when none." %
                   oneof_name)
        out.append("  %s %s_case() const { return static_cast<%s>(_%s_case_); }" %
                   (case_type, oneof_name, case_type, oneof_name))
        out.append("  // Deletes the held member (unless it lives on an arena); nothing is held after.")
        out.append("  void clear_%s() {" % oneof_name)
        out.append("    if (arena_ == nullptr) delete %s_;" % oneof_name)
        out.append("    %s_ = nullptr;" % oneof_name)
        out.append("    _%s_case_ = 0;" % oneof_name)
        out.append("  }")
        return out

    def _oneof_accessor_decls(self, m, field):
        n, o, c = field.name, field.oneof, class_name(m)
        t = qualified(field.resolved)
        out = ["  // oneof %s: %s %s = %d;" % (o, field.type_name, n, field.number),
               "  bool has_%s() const { return _%s_case_ == %d; }" % (n, o, field.number),
               "  const %s& %s() const;" % (t, n),
               "  // Switches the oneof to %s (deleting another held member) and returns it." % n,
               "  %s* mutable_%s();" % (t, n),
               "  void clear_%s() {" % n,
               "    if (has_%s()) clear_%s();" % (n, o),
               "  }"]
        later = [
            "inline const %s& %s::%s() const {" % (t, c, n),
            "  return has_%s() ? *static_cast<const %s*>(%s_) : %s::default_instance();" %
            (n, t, o, t),
            "}",
            "inline %s* %s::mutable_%s() {" % (t, c, n),
            "  if (!has_%s()) {" % n,
            "    clear_%s();" % o,
            "    %s_ = ::zud::Arena::CreateMessage<%s>(arena_);" % (o, t),
            "    _%s_case_ = %d;" % (o, field.number),
            "  }",
            "  return static_cast<%s*>(%s_);" % (t, o),
            "}",
        ]
        return out, later

    def _string_default_expr(self, m, field):
        if field.options.get("default"):
            return "%s_%s_default_" % (class_name(m), field.name)
        return "&::zud::GetEmptyStringAlreadyInited()"

    # ---- source ------------------------------------------------------------------------
    def source(self, import_inits):
        messages = self.schema.all_messages()
        out = [
            "// Generated by tools/msgc from %s. Do not edit." % self.schema.path,
            '#include "%s"' % self.header_path,
            "",
            "#include <cmath>",
            "",
            '#include "serialization/coded_input_stream.h"',
            '#include "serialization/coded_output_stream.h"',
            '#include "serialization/generated_message_util.h"',
            '#include "serialization/wire_format_lite.h"',
            '#include "serialization/zero_copy_stream_impl.h"',
            "",
            "namespace {",
            "",
            "// The generated source that the self-merge check names.",
            "constexpr char kSourcePath[] = %s;" % cpp_string_literal(self.source_path),
            "bool file_initialized = false;",
            "",
            "}  // namespace",
            "",
        ]
        default_strings = []
        for ns, nodes in self._by_namespace(self.schema.all_enums() + messages):
            out.extend(self._open_namespace(ns))
            for node in nodes:
                if isinstance(node, Message):
                    out.append("%s* %s_default_instance_ = nullptr;" % (class_name(node),
                                                                         class_name(node)))
                    for field in node.fields:
                        if field.kind in ("string", "bytes") and not field.is_repeated and \
                                field.options.get("default"):
                            name = "%s_%s_default_" % (class_name(node), field.name)
                            out.append("std::string* %s = nullptr;" % name)
                            default_strings.append((ns, name, field.options["default"]))
            out.append("")
            for node in nodes:
                if isinstance(node, Enum):
                    out.extend(self._enum_def(node))
                else:
                    out.extend(self._class_def(node))
            out.extend(self._close_namespace(ns))
        out.extend(self._initializer(messages, default_strings, import_inits))
        return "\n".join(out) + "\n"

    def _enum_def(self, enum):
        numbers = sorted(set(number for _, number in enum.values))
        runs = []
        for number in numbers:
            if runs and runs[-1][1] + 1 == number:
                runs[-1][1] = number
            else:
                runs.append([number, number])
        if len(runs) <= 4:
            # Contiguous runs (a range-valued enum, or a handful of values): comparisons.
            tests = []
            for low, high in runs:
                if low == high:
                    tests.append("value == %s" % _int32_literal(low))
                else:
                    tests.append("(value >= %s && value <= %s)" % (_int32_literal(low),
                                                                   _int32_literal(high)))
            return ["bool %s_IsValid(int value) {" % class_name(enum),
                    "  return %s;" % " ||\n         ".join(tests), "}", ""]
        out = ["bool %s_IsValid(int value) {" % class_name(enum), "  switch (value) {"]
        for number in numbers:
            out.append("    case %s:" % _int32_literal(number))
        out += ["      return true;", "    default:", "      return false;", "  }", "}", ""]
        return out

    def _initializer(self, messages, default_strings, import_inits):
        if self.groups:
            return self._grouped_initializer(import_inits)
        out = ["void %s() {" % self.shutdown_name]
        out.extend(self._deletions(messages, default_strings))
        out.append("}")
        out.append("")
        out.extend(self._file_initializer_head(import_inits))
        out.extend(self._new_strings(default_strings))
        for m in messages:
            out.append("  %s_default_instance_ = new %s;" % (qualified(m), qualified(m)))
        out.extend(self._links(messages))
        out.extend(self._extension_registrations(messages))
        out.append("  ::zud::OnShutdown(&%s);" % self.shutdown_name)
        out.append("}")
        out.append("")
        out.extend(self._static_initializer())
        return out

    def _file_initializer_head(self, import_inits):
        out = ["void %s() {" % self.init_name,
               "  if (!::zud::internal::FileInitOnce(&file_initialized)) return;"]
        out.extend("  %s();" % init for init in import_inits)
        return out

    @staticmethod
    def _deletions(messages, strings):
        out = ["  delete %s_default_instance_;" % qualified(m) for m in messages]
        out.extend("  delete %s;" % "::".join([""] + ns + [name]) for ns, name, _ in strings)
        return out

    @staticmethod
    def _new_strings(strings):
        return ["  %s = new std::string(%s, %d);" % ("::".join([""] + ns + [name]),
                                                   cpp_string_literal(text), len(_bytes_of(text)))
                for ns, name, text in strings]

    @staticmethod
    def _links(messages):
        """Points the singular sub-message fields of the defaults of `messages` at the
        defaults of their types (whose accessors create them when missing)."""
        out = []
        for m in messages:
            for field in m.fields:
                if field.kind == "message" and not field.is_repeated and field.oneof is None:
                    out.append("  %s_default_instance_->%s_ = const_cast<%s*>(&%s::default_instance());" %
                               (qualified(m), field.name, qualified(field.resolved),
                                qualified(field.resolved)))
        return out

    @staticmethod
    def _extension_registrations(messages):
        """Registers the message extensions declared in `messages`, once, in declaration
        order, after every default they name exists."""
        out = []
        for m in messages:
            for extension in m.extensions:
                out.append("  ::zud::RegisterMessageExtension(&%s::default_instance(), %d," %
                           (qualified(extension.extendee), extension.number))
                out.append("                                 &%s::default_instance());" %
                           qualified(extension.resolved))
        return out

    def _grouped_initializer(self, import_inits):
        out = ["namespace {", "",
               "// The groups whose defaults exist, in the order of their creation.",
               "int groups_created[%d];" % len(self.groups),
               "int groups_created_count = 0;", ""]
        for group in self.groups:
            out.append("bool group%d_built = false;" % group.number)
        out.append("")
        out.append("}  // namespace")
        out.append("")
        out.append("const int* %s_GroupsCreated(int* count) {" % self.init_name)
        out.append("  *count = groups_created_count;")
        out.append("  return groups_created;")
        out.append("}")
        out.append("")
        for group in self.groups:
            strings = self._group_default_strings(group)
            shutdown = "%s_Group%d" % (self.shutdown_name, group.number)
            if group.messages or strings:
                out.append("static void %s() {" % shutdown)
                out.extend(self._deletions(group.messages, strings))
                out.append("}")
                out.append("")
            out.append("void %s() {" % self.group_init_name(group))
            out.append("  if (!::zud::internal::FileInitOnce(&group%d_built)) return;" % group.number)
            for first in group.after:
                out.append("  %s_Group%d();" % (self.init_name, first))
            out.extend(self._new_strings(strings))
            out.append("  groups_created[groups_created_count++] = %d;" % group.number)
            for m in group.messages:
                out.append("  %s_default_instance_ = new %s;" % (qualified(m), qualified(m)))
            out.extend(self._links(group.messages))
            if group.messages or strings:
                out.append("  ::zud::OnShutdown(&%s);" % shutdown)
            out.append("}")
            out.append("")
        out.extend(self._file_initializer_head(import_inits))
        for group in self.groups:
            out.append("  %s();" % self.group_init_name(group))
        out.extend(self._extension_registrations([m for g in self.groups for m in g.messages]))
        out.append("}")
        out.append("")
        out.extend(self._static_initializer())
        return out

    def _group_default_strings(self, group):
        """The default-value strings of the group's string fields: (namespace, name, text)."""
        out = []
        for m in group.messages:
            for field in m.fields:
                if field.kind in ("string", "bytes") and not field.is_repeated and \
                        field.options.get("default"):
                    out.append((namespace_of(m), "%s_%s_default_" % (class_name(m), field.name),
                                field.options["default"]))
        return out

    def _static_initializer(self):
        out = []
        out.append("namespace {")
        out.append("::zud::internal::StaticFileInitializer static_file_initializer(&%s);" %
                   self.init_name)
        out.append("}  // namespace")
        return out

    def _class_def(self, m):
        name = class_name(m)
        out = []
        a = out.append
        arena_members = [f for f in m.fields if f.is_repeated]
        a("%s::%s() : arena_(nullptr) { SharedCtor(); }" % (name, name))
        a("")
        if m.arena_enabled:
            inits = ["arena_(arena)"] + ["%s_(arena)" % f.name for f in arena_members]
            a("%s::%s(::zud::Arena* arena)" % (name, name))
            a("    : %s {" % ", ".join(inits))
            a("  SharedCtor();")
            if m.extension_ranges:
                a("  if (arena != nullptr) {")
                a("    arena->AddCleanup(&_extensions_,")
                a("                      &::zud::internal::arena_destruct_object<::zud::ExtensionSet>);")
                a("  }")
            a("}")
            a("")
        a("%s::%s(const %s& from) : %s() { MergeFrom(from); }" % (name, name, name, name))
        a("")
        a("void %s::SharedCtor() {" % name)
        a("  const std::string* empty = &::zud::GetEmptyString();")
        if any(f.options.get("default") and f.kind in ("string", "bytes") for f in m.fields):
            first = next(f for f in m.fields if f.options.get("default") and
                         f.kind in ("string", "bytes"))
            a("  if (%s_%s_default_ == nullptr) %s();" % (name, first.name, self._builder_of(m)))
        a("  _unknown_fields_.UnsafeSetDefault(empty);")
        a("  for (uint32_t& word : _has_bits_) word = 0;")
        a("  _cached_size_ = 0;")
        for oneof_name, _ in m.oneofs:
            a("  %s_ = nullptr;" % oneof_name)
            a("  _%s_case_ = 0;" % oneof_name)
        for field in m.fields:
            n = field.name
            if field.oneof is not None:
                continue
            if field.is_repeated:
                if field.is_packed:
                    a("  _%s_cached_byte_size_ = 0;" % n)
            elif field.kind in ("string", "bytes"):
                d = self._string_default_expr(m, field)
                a("  %s_.UnsafeSetDefault(%s);" % (n, "empty" if d.startswith("&::zud") else d))
            elif field.kind == "message":
                a("  %s_ = nullptr;" % n)
            else:
                a("  %s_ = %s;" % (n, default_literal(field)))
        a("  (void)empty;")
        a("}")
        a("")
        a("%s::~%s() {" % (name, name))
        a("  if (arena_ == nullptr) SharedDtor();")
        a("}")
        a("")
        a("void %s::SharedDtor() {" % name)
        a("  _unknown_fields_.Destroy(&::zud::GetEmptyStringAlreadyInited(), nullptr);")
        for oneof_name, _ in m.oneofs:
            a("  clear_%s();" % oneof_name)
        for field in m.fields:
            if field.is_repeated or field.oneof is not None:
                continue
            if field.kind in ("string", "bytes"):
                a("  %s_.Destroy(%s, nullptr);" % (field.name, self._string_default_expr(m, field)))
            elif field.kind == "message":
                a("  if (this != %s_default_instance_) delete %s_;" % (name, field.name))
        a("}")
        a("")
        a("const %s& %s::default_instance() {" % (name, name))
        a("  return ::zud::internal::DefaultInstance(&%s_default_instance_, &::%s);" %
          (name, self._builder_of(m)))
        a("}")
        a("")
        a("%s* %s::New(::zud::Arena* arena) const {" % (name, name))
        if m.arena_enabled:
            a("  return ::zud::Arena::CreateMessage<%s>(arena);" % name)
        else:
            a("  return ::zud::internal::NewHeapMessageOwnedByArena<%s>(arena);" % name)
        a("}")
        a("")
        out.extend(self._clear(m))
        out.extend(self._merge(m))
        out.extend(self._is_initialized(m))
        out.extend(self._swap(m))
        out.extend(self._parser(m))
        out.extend(self._byte_size(m))
        out.extend(self._serializer(m))
        return out

    def _has(self, m, field):
        if field.oneof is not None:
            return "_%s_case_ == %d" % (field.oneof, field.number)
        index = m.presence_bit(field)
        return "(_has_bits_[%d] & 0x%xu) != 0" % (index // 32, 1 << (index % 32))

    def _clear(self, m):
        name = class_name(m)
        out = ["void %s::Clear() {" % name]
        for oneof_name, _ in m.oneofs:
            out.append("  clear_%s();" % oneof_name)
        for field in m.fields:
            if field.is_repeated:
                out.append("  %s_.Clear();" % field.name)
        # Presence bits are tested eight at a time first; an absent scalar holds its
        # default already, so only groups with a bit set have anything to reset.
        for word, mask, fields in self._bit_groups(m):
            out.append("  if ((_has_bits_[%d] & 0x%xu) != 0) {" % (word, mask))
            for field in fields:
                n = field.name
                if field.kind in ("string", "bytes"):
                    out.append("    if (%s) %s_.ClearToDefaultNoArena(%s);" %
                               (self._has(m, field), n, self._string_default_expr(m, field)))
                elif field.kind == "message":
                    out.append("    if (%s) %s_->Clear();" % (self._has(m, field), n))
                else:
                    out.append("    %s_ = %s;" % (n, default_literal(field)))
            out.append("  }")
        if m.extension_ranges:
            out.append("  _extensions_.Clear();")
        out.append("  for (uint32_t& word : _has_bits_) word = 0;")
        out.append("  _unknown_fields_.ClearToEmptyNoArena(&::zud::GetEmptyStringAlreadyInited());")
        out.append("}")
        out.append("")
        return out

    def _merge(self, m):
        name = class_name(m)
        out = ["void %s::MergeFrom(const %s& from) {" % (name, name)]
        out.append("  if (&from == this) ::zud::internal::MergeFromFail(kSourcePath, __LINE__);")
        for field in m.fields:
            if field.is_repeated:
                out.append("  %s_.MergeFrom(from.%s_);" % (field.name, field.name))
        for word, mask, fields in self._bit_groups(m):
            out.append("  if ((from._has_bits_[%d] & 0x%xu) != 0) {" % (word, mask))
            for field in fields:
                n = field.name
                out.append("    if (from.has_%s()) {" % n)
                if field.kind == "message":
                    out.append("      mutable_%s()->MergeFrom(from.%s());" % (n, n))
                else:
                    out.append("      set_%s(from.%s());" % (n, n))
                out.append("    }")
            out.append("  }")
        for oneof_name, members in m.oneofs:
            out.append("  switch (from._%s_case_) {" % oneof_name)
            for member in members:
                out.append("    case %d:" % member.number)
                out.append("      mutable_%s()->MergeFrom(from.%s());" % (member.name,
                                                                        member.name))
                out.append("      break;")
            out.append("    default:")
            out.append("      break;")
            out.append("  }")
        if m.extension_ranges:
            out.append("  _extensions_.MergeFrom(from._extensions_);")
        out.append("  if (!from.unknown_fields().empty()) {")
        out.append("    mutable_unknown_fields()->append(from.unknown_fields());")
        out.append("  }")
        out.append("}")
        out.append("")
        out.append("void %s::CopyFrom(const %s& from) {" % (name, name))
        out.append("  if (&from == this) return;")
        out.append("  Clear();")
        out.append("  MergeFrom(from);")
        out.append("}")
        out.append("")
        return out

    def _bit_groups(self, m):
        """The singular fields outside oneofs in runs of eight presence bits:
        (word, mask, fields) in bit order."""
        groups = {}
        for field in m.fields:
            if field.is_repeated or field.oneof is not None:
                continue
            bit = m.presence_bit(field)
            word, mask, fields = groups.setdefault(bit // 8, [bit // 32, 0, []])
            groups[bit // 8][1] = mask | (1 << (bit % 32))
            fields.append(field)
        return [tuple(groups[key]) for key in sorted(groups)]

    def _is_initialized(self, m):
        if not (may_be_uninitialized(m) or m.extension_ranges):
            return []
        name = class_name(m)
        out = ["bool %s::IsInitialized() const {" % name]
        for field in m.fields:
            if field.is_required:
                out.append("  if (!(%s)) return false;" % self._has(m, field))
        for field in m.fields:
            if field.kind != "message" or not may_be_uninitialized(field.resolved):
                continue
            if field.is_repeated:
                out.append("  for (const auto& element : %s_) {" % field.name)
                out.append("    if (!element.IsInitialized()) return false;")
                out.append("  }")
            else:
                out.append("  if (has_%s() && !%s().IsInitialized()) return false;" %
                           (field.name, field.name))
        if m.extension_ranges:
            out.append("  return _extensions_.IsInitialized();")
        else:
            out.append("  return true;")
        out.append("}")
        out.append("")
        return out

    def _swap(self, m):
        name = class_name(m)
        out = ["void %s::Swap(%s* other) {" % (name, name), "  if (other == this) return;"]
        out.append("  using std::swap;")
        for oneof_name, _ in m.oneofs:
            out.append("  swap(%s_, other->%s_);" % (oneof_name, oneof_name))
            out.append("  swap(_%s_case_, other->_%s_case_);" % (oneof_name, oneof_name))
        for field in m.fields:
            n = field.name
            if field.oneof is not None:
                continue
            if field.is_repeated:
                out.append("  %s_.InternalSwap(&other->%s_);" % (n, n))
                if field.is_packed:
                    out.append("  swap(_%s_cached_byte_size_, other->_%s_cached_byte_size_);" % (n, n))
            elif field.kind in ("string", "bytes"):
                out.append("  %s_.Swap(&other->%s_);" % (n, n))
            else:
                out.append("  swap(%s_, other->%s_);" % (n, n))
        if m.extension_ranges:
            out.append("  _extensions_.Swap(&other->_extensions_);")
        out.append("  for (size_t i = 0; i < sizeof(_has_bits_) / sizeof(_has_bits_[0]); ++i) {")
        out.append("    swap(_has_bits_[i], other->_has_bits_[i]);")
        out.append("  }")
        out.append("  swap(_cached_size_, other->_cached_size_);")
        out.append("  _unknown_fields_.Swap(&other->_unknown_fields_);")
        out.append("}")
        out.append("")
        return out

    # ---- parser -----------------------------------------------------------------------
    def _parser(self, m):
        name = class_name(m)
        max_tag = max([0] + [tag(f) for f in m.fields] + [tag(f, True) for f in m.fields
                                                        if f.is_repeated and f.kind in SCALARS])
        max_tag = max(max_tag, 0)
        cutoff = 127 if max_tag <= 127 else (16383 if max_tag <= 16383 else max_tag)
        out = []
        a = out.append
        a("namespace {")
        a("std::string* %s_MutableUnknownFields(%s* message) {" % (name, name))
        a("  return message->mutable_unknown_fields();")
        a("}")
        a("}  // namespace")
        a("")
        a("bool %s::MergePartialFromCodedStream(::zud::CodedInputStream* input) {" % name)
        a("  ::zud::LazyStringOutputStream unknown_stream(")
        a("      ::zud::internal::NewUnknownFieldsCallback(&%s_MutableUnknownFields, this));" % name)
        a("  ::zud::CodedOutputStream unknown(&unknown_stream, false);")
        a("  uint32_t tag;")
        if any(f.kind == "enum" for f in m.fields):
            a("  int enum_value;")
        a("  for (;;) {")
        a("    ::std::pair<uint32_t, bool> p = input->ReadTagWithCutoff(%du);" % cutoff)
        a("    tag = p.first;")
        a("    if (!p.second) goto handle_unusual;")
        a("    switch (%s::GetTagFieldNumber(tag)) {" % W)
        fields = m.fields
        # Labels only where a shortcut jumps: the field declared next (at its packed form when
        # declared packed), and the unpacked form of repeated fields, which loop on their tag.
        self._jump_targets = set()
        for index, field in enumerate(fields):
            if index > 0:
                self._jump_targets.add(("packed" if field.is_packed else "plain", field.name))
            if field.is_repeated and not field.is_packed:
                self._jump_targets.add(("plain", field.name))
        for index, field in enumerate(fields):
            a("      // %s %s %s = %d;" % (field.label, field.type_name, field.name, field.number))
            a("      case %d: {" % field.number)
            out.extend(self._parse_field(m, field))
            # The next-field shortcut: the field declared next, else the end of the input.
            if index + 1 < len(fields):
                nxt = fields[index + 1]
                if nxt.is_packed:
                    # A packed field arrives with its length-delimited tag.
                    a("        if (input->ExpectTag(%du)) goto parse_packed_%s;" %
                      (tag(nxt, True), nxt.name))
                else:
                    a("        if (input->ExpectTag(%du)) goto parse_%s;" % (tag(nxt), nxt.name))
            else:
                a("        if (input->ExpectAtEnd()) goto success;")
            a("        break;")
            a("      }")
        a("      default: {")
        a("      handle_unusual:")
        a("        if (tag == 0 || %s::GetTagWireType(tag) == %s::WIRETYPE_END_GROUP) {" % (W, W))
        a("          goto success;")
        a("        }")
        for start, end in m.extension_ranges:
            a("        if (tag >= %du && tag < %du) {" % (start << 3, min(end << 3, 2**32 - 1)))
            a("          if (!_extensions_.ParseField(tag, input, &default_instance(), &unknown)) {")
            a("            goto failure;")
            a("          }")
            a("          continue;")
            a("        }")
        a("        if (!%s::SkipField(input, tag, &unknown)) goto failure;" % W)
        a("        break;")
        a("      }")
        a("    }")
        a("  }")
        a("success:")
        a("  return true;")
        a("failure:")
        a("  return false;")
        a("}")
        a("")
        return out

    def _parse_field(self, m, field):
        n = field.name
        out = []
        a = out.append
        if field.oneof is None:
            index = m.presence_bit(field)
            set_has = "_has_bits_[%d] |= 0x%xu;" % (index // 32, 1 << (index % 32))
        t = tag(field)
        if field.is_repeated and field.kind in SCALARS:
            member, ctype, ftype, wt, _, fixed = SCALARS[field.kind]
            packed_tag = tag(field, True)
            a("        if (tag == %du) {" % t)
            if ("plain", n) in self._jump_targets:
                a("         parse_%s:" % n)
            if field.kind == "enum":
                a("          if (!(%s::ReadPrimitive<int, %s::TYPE_ENUM>(input, &enum_value))) {" % (W, W))
                a("            goto failure;")
                a("          }")
                a("          if (%s_IsValid(enum_value)) {" % qualified(field.resolved))
                a("            %s_.Add(enum_value);" % n)
                a("          } else {")
                a("            unknown.WriteVarint32(%du);" % t)
                a("            unknown.WriteVarint32(static_cast<uint32_t>(enum_value));")
                a("          }")
            elif fixed in (4, 8):
                a("          if (!(%s::ReadRepeatedFixedSizePrimitive<%s, %s::%s>(" % (W, ctype, W, ftype))
                a("                  %d, %du, input, &%s_))) {" % (varint_size(t), t, n))
                a("            goto failure;")
                a("          }")
            else:
                a("          if (!(%s::ReadRepeatedPrimitive<%s, %s::%s>(input, &%s_))) {" %
                  (W, ctype, W, ftype, n))
                a("            goto failure;")
                a("          }")
            a("        } else if (tag == %du) {" % packed_tag)
            if ("packed", n) in self._jump_targets:
                a("         parse_packed_%s:" % n)
            if field.kind == "enum":
                a("          if (!%s::ReadPackedEnumPreserveUnknowns(" % W)
                a("                  input, %d, &%s_IsValid, &unknown, &%s_)) {" %
                  (field.number, qualified(field.resolved), n))
            elif fixed in (4, 8):
                a("          if (!(%s::ReadPackedFixedSizePrimitive<%s, %s::%s>(input, &%s_))) {" %
                  (W, ctype, W, ftype, n))
            else:
                a("          if (!(%s::ReadPackedPrimitive<%s, %s::%s>(input, &%s_))) {" %
                  (W, ctype, W, ftype, n))
            a("            goto failure;")
            a("          }")
            a("        } else {")
            a("          goto handle_unusual;")
            a("        }")
            if not field.is_packed:
                a("        if (input->ExpectTag(%du)) goto parse_%s;" % (t, n))
            return out
        a("        if (tag == %du) {" % t)
        if ("plain", n) in self._jump_targets:
            a("         parse_%s:" % n)
        if field.is_repeated and field.kind in ("string", "bytes"):
            a("          if (!%s::ReadBytes(input, add_%s())) goto failure;" % (W, n))
        elif field.is_repeated:
            a("          if (!%s::ReadMessageNoVirtual(input, add_%s())) goto failure;" % (W, n))
        elif field.kind in ("string", "bytes"):
            a("          if (!%s::ReadBytes(input, mutable_%s())) goto failure;" % (W, n))
        elif field.kind == "message":
            a("          if (!%s::ReadMessageNoVirtual(input, mutable_%s())) goto failure;" % (W, n))
        elif field.kind == "enum":
            a("          if (!(%s::ReadPrimitive<int, %s::TYPE_ENUM>(input, &enum_value))) {" % (W, W))
            a("            goto failure;")
            a("          }")
            a("          if (%s_IsValid(enum_value)) {" % qualified(field.resolved))
            a("            %s_ = enum_value;" % n)
            a("            %s" % set_has)
            a("          } else {")
            a("            unknown.WriteVarint32(%du);" % t)
            a("            unknown.WriteVarint32(static_cast<uint32_t>(enum_value));")
            a("          }")
        else:
            member, ctype, ftype = SCALARS[field.kind][:3]
            a("          if (!(%s::ReadPrimitive<%s, %s::%s>(input, &%s_))) goto failure;" %
              (W, ctype, W, ftype, n))
            a("          %s" % set_has)
        a("        } else {")
        a("          goto handle_unusual;")
        a("        }")
        if field.is_repeated:
            a("        if (input->ExpectTag(%du)) goto parse_%s;" % (t, n))
        return out

    # ---- size and serialization ---------------------------------------------------------
    def _value_size(self, field, value):
        kind = field.kind
        if kind in ("string", "bytes"):
            return "%s::StringSize(%s)" % (W, value)
        if kind == "message":
            return "%s::MessageSize(%s)" % (W, value)
        fixed = SCALARS[kind][5]
        if fixed is not None:
            return "%d" % fixed
        return "%s::%sSize(%s)" % (W, SCALARS[kind][4], value)

    def _ordered_items(self, m):
        items = [(f.number, f) for f in m.fields] + [(start, ("ext", start, end))
                                                     for start, end in m.extension_ranges]
        return [item for _, item in sorted(items, key=lambda pair: pair[0])]

    def _byte_size(self, m):
        name = class_name(m)
        out = ["size_t %s::ByteSizeLong() const {" % name, "  size_t total = 0;"]
        a = out.append
        for item in self._ordered_items(m):
            if isinstance(item, tuple):
                continue
            field = item
            n = field.name
            tag_size = varint_size(tag(field))
            if field.is_repeated:
                if field.is_packed:
                    a("  {")
                    a("    size_t data_size = 0;")
                    fixed = SCALARS[field.kind][5]
                    if fixed is not None:
                        a("    data_size = %d * static_cast<size_t>(%s_.size());" % (fixed, n))
                    else:
                        a("    for (const auto& value : %s_) data_size += %s;" %
                          (n, self._value_size(field, "value")))
                    a("    if (data_size > 0) {")
                    a("      total += %d + %s::Int32Size(static_cast<int32_t>(data_size));" % (tag_size, W))
                    a("    }")
                    a("    _%s_cached_byte_size_ = static_cast<int>(data_size);" % n)
                    a("    total += data_size;")
                    a("  }")
                elif field.kind in SCALARS and SCALARS[field.kind][5] is not None:
                    a("  total += %d * static_cast<size_t>(%s_.size());" %
                      (tag_size + SCALARS[field.kind][5], n))
                else:
                    a("  total += %d * static_cast<size_t>(%s_.size());" % (tag_size, n))
                    a("  for (const auto& value : %s_) total += %s;" %
                      (n, self._value_size(field, "value")))
            else:
                value = "*%s_" % n if field.kind == "message" else \
                    ("%s()" % n if field.kind in ("string", "bytes") else "%s_" % n)
                if field.oneof is not None:
                    value = "%s()" % n
                a("  if (%s) total += %d + %s;" % (self._has(m, field), tag_size,
                                                   self._value_size(field, value)))
        if m.extension_ranges:
            a("  total += _extensions_.ByteSize();")
        a("  total += unknown_fields().size();")
        a("  _cached_size_ = static_cast<int>(total);")
        a("  return total;")
        a("}")
        a("")
        return out

    def _serializer(self, m):
        name = class_name(m)
        out = ["void %s::SerializeWithCachedSizes(::zud::CodedOutputStream* output) const {" % name]
        a = out.append
        for item in self._ordered_items(m):
            if isinstance(item, tuple):
                _, start, end = item
                a("  _extensions_.SerializeWithCachedSizes(%d, %d, output);" % (start, end))
                continue
            field = item
            n = field.name
            kind = field.kind
            if kind in ("string", "bytes"):
                writer = "%s::Write%s" % (W, "String" if kind == "string" else "Bytes")
            elif kind == "message":
                writer = "%s::WriteMessage" % W
            else:
                writer = "%s::Write%s" % (W, SCALARS[kind][4])
            if field.is_repeated:
                if field.is_packed:
                    a("  if (%s_.size() > 0) {" % n)
                    a("    %s::WriteTag(%d, %s::WIRETYPE_LENGTH_DELIMITED, output);" %
                      (W, field.number, W))
                    a("    output->WriteVarint32(static_cast<uint32_t>(_%s_cached_byte_size_));" % n)
                    a("    for (const auto& value : %s_) %sNoTag(value, output);" % (n, writer))
                    a("  }")
                elif kind == "message":
                    a("  for (const auto& value : %s_) %s(%d, value, output);" % (n, writer, field.number))
                else:
                    a("  for (const auto& value : %s_) %s(%d, value, output);" % (n, writer, field.number))
            else:
                value = "*%s_" % n if kind == "message" else \
                    ("%s()" % n if kind in ("string", "bytes") else "%s_" % n)
                if field.oneof is not None:
                    value = "%s()" % n
                a("  if (%s) %s(%d, %s, output);" % (self._has(m, field), writer, field.number, value))
        a("  output->WriteString(unknown_fields());")
        a("}")
        a("")
        return out


def _int32_literal(value):
    return "(-2147483647 - 1)" if value == -2**31 else "%d" % value


def _identifier(path):
    return "".join(ch if ch.isalnum() else "_" for ch in path)

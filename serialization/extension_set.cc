/*
 * Keeps extension values in a map of tagged-union records and finds their types in a registry
 * keyed by default-instance pointer and field number. Parsing takes a tag, looks up its
 * ExtensionInfo, checks the wire type, then stores through the same Set, Add and Mutable methods
 * that callers use. A record's type and is_repeated choose which union member is live, so freeing,
 * sizing, writing and merging all branch on them first. ByteSize must run before
 * SerializeWithCachedSizes, since it leaves the packed payload lengths that the writer emits.
 */
#include "serialization/extension_set.h"

#include <utility>

#include "serialization/runtime_support.h"

namespace zud {
namespace {

using FieldType = WireFormatLite::FieldType;
using Registry = std::map<std::pair<const MessageLite*, int>, ExtensionInfo>;

// Null until the first registration. Being a pointer, it lets static initialisers in other
// translation units register in whatever order they run, without depending on a map constructed
// here.
Registry* registry = nullptr;
// Guards registry: readers may follow the pointer only after seeing the done state here.
RuntimeOnceWord registry_once{kRuntimeOnceIdle};

// Frees the map and its entries. Prototypes and enum arguments are held as plain pointers and are
// left alone.
void DeleteRegistry() { delete registry; }

// Runs through RuntimeOnceInit on the first registration, so a program that registers no extension
// allocates no map and adds no shutdown hook.
void InitRegistry() {
  registry = new Registry;
  OnShutdown(&DeleteRegistry);
}

// Calls f(integral_constant<FieldType, T>(), C()) for the scalar field type `type` with its
// C++ type C; false for strings, bytes, messages and groups.
template <typename F>
bool DispatchScalarFieldType(FieldType type, F&& f) {
// The zero passed to f carries only its type, which callers recover with decltype; the field type
// travels as an integral_constant so that it can be a template argument. The body of f is
// instantiated for every case, so it must compile for each pair of types.
#define ZUD_SCALAR_CASE(TYPE, CTYPE)                                                 \
  case WireFormatLite::TYPE:                                                         \
    f(std::integral_constant<FieldType, WireFormatLite::TYPE>(), static_cast<CTYPE>(0)); \
    return true;
  switch (type) {
    // Several field types share one C++ type but differ on the wire: TYPE_INT32, TYPE_SINT32 and
    // TYPE_SFIXED32 all store int32_t. Encoding and decoding therefore dispatch here on the field
    // type, while code that only touches storage uses DispatchScalarCppType.
    ZUD_SCALAR_CASE(TYPE_DOUBLE, double)
    ZUD_SCALAR_CASE(TYPE_FLOAT, float)
    ZUD_SCALAR_CASE(TYPE_INT64, int64_t)
    ZUD_SCALAR_CASE(TYPE_UINT64, uint64_t)
    ZUD_SCALAR_CASE(TYPE_INT32, int32_t)
    ZUD_SCALAR_CASE(TYPE_FIXED64, uint64_t)
    ZUD_SCALAR_CASE(TYPE_FIXED32, uint32_t)
    ZUD_SCALAR_CASE(TYPE_BOOL, bool)
    ZUD_SCALAR_CASE(TYPE_UINT32, uint32_t)
    ZUD_SCALAR_CASE(TYPE_ENUM, int32_t)
    ZUD_SCALAR_CASE(TYPE_SFIXED32, int32_t)
    ZUD_SCALAR_CASE(TYPE_SFIXED64, int64_t)
    ZUD_SCALAR_CASE(TYPE_SINT32, int32_t)
    ZUD_SCALAR_CASE(TYPE_SINT64, int64_t)
    default:
      return false;
  }
#undef ZUD_SCALAR_CASE
}

// Size of the value alone, without tag. Varint types depend on the value, so 1 takes one byte and
// 300 takes two as int32; the fixed types take the width of C, such as 4 for uint32_t and 8 for
// double.
template <FieldType kType, typename C>
size_t ScalarSize(C value) {
  using W = WireFormatLite;
  if constexpr (kType == W::TYPE_INT32 || kType == W::TYPE_ENUM) return W::Int32Size(value);
  else if constexpr (kType == W::TYPE_SINT32) return W::SInt32Size(value);
  else if constexpr (kType == W::TYPE_UINT32) return W::UInt32Size(value);
  else if constexpr (kType == W::TYPE_INT64) return W::Int64Size(value);
  else if constexpr (kType == W::TYPE_UINT64) return W::UInt64Size(value);
  else if constexpr (kType == W::TYPE_SINT64) return W::SInt64Size(value);
  else if constexpr (kType == W::TYPE_BOOL) return W::kBoolSize;
  else return sizeof(C);  // fixed widths, float and double
}

// Counterpart of ScalarSize. Both must choose the same encoding for a type, or the sizes computed
// beforehand will not match the bytes written.
template <FieldType kType, typename C>
void WriteScalarNoTag(C value, CodedOutputStream* output) {
  using W = WireFormatLite;
  if constexpr (kType == W::TYPE_INT32 || kType == W::TYPE_ENUM) W::WriteInt32NoTag(value, output);
  else if constexpr (kType == W::TYPE_SINT32) W::WriteSInt32NoTag(value, output);
  else if constexpr (kType == W::TYPE_UINT32) W::WriteUInt32NoTag(value, output);
  else if constexpr (kType == W::TYPE_INT64) W::WriteInt64NoTag(value, output);
  else if constexpr (kType == W::TYPE_UINT64) W::WriteUInt64NoTag(value, output);
  else if constexpr (kType == W::TYPE_SINT64) W::WriteSInt64NoTag(value, output);
  else if constexpr (kType == W::TYPE_BOOL) W::WriteBoolNoTag(value, output);
  else if constexpr (kType == W::TYPE_FIXED32) W::WriteFixed32NoTag(value, output);
  else if constexpr (kType == W::TYPE_SFIXED32) W::WriteSFixed32NoTag(value, output);
  else if constexpr (kType == W::TYPE_FLOAT) W::WriteFloatNoTag(value, output);
  else if constexpr (kType == W::TYPE_FIXED64) W::WriteFixed64NoTag(value, output);
  else if constexpr (kType == W::TYPE_SFIXED64) W::WriteSFixed64NoTag(value, output);
  else W::WriteDoubleNoTag(value, output);
}

// True for types whose single value is a varint or has a fixed width. Strings and messages are
// length-delimited already, so for them that wire type means one element, not a packed list.
bool IsPackable(FieldType type) {
  WireFormatLite::WireType wire = WireFormatLite::WireTypeForFieldType(type);
  return wire == WireFormatLite::WIRETYPE_VARINT || wire == WireFormatLite::WIRETYPE_FIXED64 ||
         wire == WireFormatLite::WIRETYPE_FIXED32;
}

// Zero is excluded, which also catches an ExtensionInfo whose type was left at its default.
bool IsValidFieldType(int type) { return type >= 1 && type <= WireFormatLite::MAX_FIELD_TYPE; }

}  // namespace

void RegisterExtension(const MessageLite* containing_type, int number, const ExtensionInfo& info) {
  // The type is later cast to FieldType and drives every dispatch, so a value out of range is
  // stopped before it enters the registry.
  ZUD_RUNTIME_CHECK(IsValidFieldType(info.type));
  RuntimeOnceInit(&registry_once, &InitRegistry);
  // insert leaves an existing entry untouched and reports false, so a duplicate pair is detected
  // without replacing the first registration. The key compares the pointer itself, so lookups must
  // pass the same default instance as the registration did.
  if (!registry->insert({{containing_type, number}, info}).second) {
    ZUD_RUNTIME_RECORD(FATAL) << "Multiple extension registrations for type \""
                              << containing_type->GetTypeName() << "\", field number "
                              << number << ".";
  }
}

void RegisterMessageExtension(const MessageLite* containing_type, int number,
                              const MessageLite* prototype) {
  // The remaining defaults make the extension singular and unpacked, with no enum test.
  ExtensionInfo info;
  info.type = WireFormatLite::TYPE_MESSAGE;
  info.message_prototype = prototype;
  RegisterExtension(containing_type, number, info);
}

bool GeneratedExtensionFinder::Find(int number, ExtensionInfo* output) const {
  // Without any registration the map pointer is still null, so the state is tested first. The
  // acquire load also ensures that a thread seeing the done state sees the initialised pointer.
  if (registry_once.load(std::memory_order_acquire) != kRuntimeOnceDone) return false;
  auto it = registry->find({containing_type_, number});
  if (it == registry->end()) return false;
  *output = it->second;
  return true;
}

ExtensionSet::~ExtensionSet() {
  // Records hold raw pointers in a union, which the map's own destructor would not release.
  for (auto& [number, extension] : extensions_) extension.Free();
}

// Cleared records still own their storage, so is_cleared plays no part here.
void ExtensionSet::Extension::Free() {
  WireFormatLite::CppType cpp = cpp_type();
  if (is_repeated) {
    if (cpp == WireFormatLite::CPPTYPE_STRING) {
      delete repeated_strings();
    } else if (cpp == WireFormatLite::CPPTYPE_MESSAGE) {
      delete repeated_messages();
    } else {
      // repeated_value is a void pointer, so the element type must be recovered before delete can
      // run the right destructor. Singular scalars sit inside the union and need no release.
      DispatchScalarCppType(cpp, [&](auto zero) { delete repeated_scalars<decltype(zero)>(); });
    }
  } else if (cpp == WireFormatLite::CPPTYPE_STRING) {
    delete string_value;
  } else if (cpp == WireFormatLite::CPPTYPE_MESSAGE) {
    delete message_value;
  }
}

// On true the caller must set type and is_repeated, and allocate any pointer member, before the
// record is used, because type 0 is no valid field type. On false the record keeps its earlier
// type, whatever the caller asks for. The returned pointer stays valid across later insertions, as
// std::map does not move its nodes.
bool ExtensionSet::MaybeNewExtension(int number, Extension** result) {
  auto [it, inserted] = extensions_.try_emplace(number);
  if (inserted) {
    Extension& extension = it->second;
    extension.uint64_value = 0;
    extension.type = 0;
    extension.is_repeated = false;
    extension.is_cleared = false;
    extension.is_packed = false;
    extension.cached_size = 0;
  }
  *result = &it->second;
  return inserted;
}

const ExtensionSet::Extension* ExtensionSet::Find(int number) const {
  auto it = extensions_.find(number);
  return it == extensions_.end() ? nullptr : &it->second;
}

bool ExtensionSet::Has(int number) const {
  const Extension* extension = Find(number);
  // Describes singular extensions: is_cleared is never set on a repeated record, so ExtensionSize
  // is the test for elements there.
  return extension != nullptr && !extension->is_cleared;
}

int ExtensionSet::ExtensionSize(int number) const {
  const Extension* extension = Find(number);
  if (extension == nullptr || !extension->is_repeated) return 0;
  WireFormatLite::CppType cpp = extension->cpp_type();
  if (cpp == WireFormatLite::CPPTYPE_STRING) return extension->repeated_strings()->size();
  if (cpp == WireFormatLite::CPPTYPE_MESSAGE) return extension->repeated_messages()->size();
  // Stays 0 if the dispatch finds no matching element type.
  int size = 0;
  DispatchScalarCppType(cpp, [&](auto zero) {
    size = extension->repeated_scalars<decltype(zero)>()->size();
  });
  return size;
}

const std::string& ExtensionSet::GetString(int number, const std::string& default_value) const {
  const Extension* extension = Find(number);
  // The repeated test keeps a container pointer in the union from being read as a string. The
  // result may refer to default_value, which must then outlive the caller's use of it.
  if (extension == nullptr || extension->is_cleared || extension->is_repeated) {
    return default_value;
  }
  return *extension->string_value;
}

std::string* ExtensionSet::MutableString(int number, FieldType type) {
  Extension* extension;
  if (MaybeNewExtension(number, &extension)) {
    extension->type = static_cast<uint8_t>(type);
    extension->is_repeated = false;
    extension->string_value = new std::string;
  }
  // Asking for the mutable string marks the extension present, even if the caller writes nothing.
  // After a Clear the same string object comes back, empty.
  extension->is_cleared = false;
  return extension->string_value;
}

std::string* ExtensionSet::AddString(int number, FieldType type) {
  Extension* extension;
  if (MaybeNewExtension(number, &extension)) {
    extension->type = static_cast<uint8_t>(type);
    extension->is_repeated = true;
    // is_packed stays false from MaybeNewExtension, since strings have no packed form.
    extension->repeated_value = new RepeatedPtrField<std::string>;
  }
  return extension->repeated_strings()->Add();
}

const std::string& ExtensionSet::GetRepeatedString(int number, int index) const {
  // The record must exist and hold repeated strings: Find's result is used without a null test, so
  // callers bound index by ExtensionSize first.
  return Find(number)->repeated_strings()->Get(index);
}

const MessageLite& ExtensionSet::GetMessage(int number, const MessageLite& default_value) const {
  const Extension* extension = Find(number);
  if (extension == nullptr || extension->is_repeated) return default_value;
  return *extension->message_value;
}

MessageLite* ExtensionSet::MutableMessage(int number, FieldType type,
                                          const MessageLite& prototype) {
  Extension* extension;
  if (MaybeNewExtension(number, &extension)) {
    extension->type = static_cast<uint8_t>(type);
    extension->is_repeated = false;
    // The prototype matters only when the record is created. Later calls return the same message,
    // so a pointer obtained earlier still refers to the stored value.
    extension->message_value = prototype.New();
  }
  extension->is_cleared = false;
  return extension->message_value;
}

MessageLite* ExtensionSet::AddMessage(int number, FieldType type, const MessageLite& prototype) {
  Extension* extension;
  if (MaybeNewExtension(number, &extension)) {
    extension->type = static_cast<uint8_t>(type);
    extension->is_repeated = true;
    extension->repeated_value = new RepeatedPtrField<MessageLite>;
  }
  // The container knows its elements only as MessageLite, so the prototype accompanies each
  // addition to supply the concrete class.
  return extension->repeated_messages()->AddFromPrototype(&prototype);
}

const MessageLite& ExtensionSet::GetRepeatedMessage(int number, int index) const {
  // Same precondition as GetRepeatedString, with a record of repeated messages.
  return Find(number)->repeated_messages()->Get(index);
}

// Splits the tag and settles how the payload is laid out before anything is stored. Tag 802, for
// example, is 100 * 8 + 2: field 100, length-delimited. If 100 is registered as a repeated int32,
// that is a packed list; if as a singular int32, the wire type does not fit and the field goes to
// unknown_fields.
bool ExtensionSet::ParseField(uint32_t tag, CodedInputStream* input,
                              const MessageLite* containing_type,
                              CodedOutputStream* unknown_fields) {
  int number = WireFormatLite::GetTagFieldNumber(tag);
  WireFormatLite::WireType wire_type = WireFormatLite::GetTagWireType(tag);
  ExtensionInfo info;
  if (!GeneratedExtensionFinder(containing_type).Find(number, &info)) {
    return WireFormatLite::SkipField(input, tag, unknown_fields);
  }
  FieldType type = static_cast<FieldType>(info.type);
  bool packed_on_wire = false;
  // The test uses is_repeated, not is_packed, so both layouts are accepted for a repeated scalar.
  // The registered is_packed only decides how the values are written again.
  if (wire_type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED && info.is_repeated &&
      IsPackable(type)) {
    packed_on_wire = true;
  } else if (wire_type != WireFormatLite::WireTypeForFieldType(type)) {
    return WireFormatLite::SkipField(input, tag, unknown_fields);
  }
  return ParseFieldWithInfo(number, packed_on_wire, info, input, unknown_fields);
}

bool ExtensionSet::ParseFieldWithInfo(int number, bool was_packed_on_wire,
                                      const ExtensionInfo& info, CodedInputStream* input,
                                      CodedOutputStream* unknown_fields) {
  FieldType type = static_cast<FieldType>(info.type);
  // Receives enum values that fail the validity test.
  CodedOutputStreamFieldSkipper skipper(unknown_fields);
  // Reads one scalar and stores it; invalid enum values go to the unknown fields.
  auto read_scalar = [&](auto type_constant, auto zero) -> bool {
    using C = decltype(zero);
    C value;
    if (!WireFormatLite::ReadPrimitive<C, decltype(type_constant)::value>(input, &value)) {
      return false;
    }
    // Resolved at compile time, so the validity call exists only in the enum instantiation, where
    // value is an int32_t.
    if constexpr (decltype(type_constant)::value == WireFormatLite::TYPE_ENUM) {
      if (info.enum_is_valid != nullptr && !info.enum_is_valid(info.enum_is_valid_arg, value)) {
        skipper.SkipUnknownEnum(number, value);
        // An unknown enum value is not a parse error. In a packed list the elements around it are
        // still stored, so only the unknown one leaves the list.
        return true;
      }
    }
    if (info.is_repeated) {
      // The packed flag is recorded only when this creates the record; later elements just append.
      AddScalar(number, type, info.is_packed, value);
    } else {
      SetScalar(number, type, value);
    }
    return true;
  };

  if (was_packed_on_wire) {
    uint32_t length;
    // PushLimit takes an int, so larger lengths are refused before the cast.
    if (!input->ReadVarint32(&length) || length > static_cast<uint32_t>(INT32_MAX)) return false;
    // Computed in 64 bits because position plus length can exceed an int: 2,000,000,000 plus
    // 1,000,000,000 does.
    const int64_t end = static_cast<int64_t>(input->CurrentPosition()) + length;
    CodedInputStream::Limit limit = input->PushLimit(static_cast<int>(length));
    while (input->BytesUntilLimit() > 0) {
      // Stays false if the type is not scalar and the lambda never runs, so the loop cannot spin
      // without consuming input.
      bool ok = false;
      DispatchScalarFieldType(type, [&](auto t, auto zero) { ok = read_scalar(t, zero); });
      if (!ok) return false;
    }
    // A length clipped by an enclosing limit or the end of the input is no complete field.
    if (!WireFormatLite::EndedAt(input, end)) return false;
    // Restores the enclosing limit, so that parsing can go on after the list.
    input->PopLimit(limit);
    return true;
  }

  bool ok = false;
  // Two results are kept apart: the dispatcher tells whether the type is scalar, ok whether
  // reading it succeeded. Only non-scalar types reach the switch below.
  if (DispatchScalarFieldType(type, [&](auto t, auto zero) { ok = read_scalar(t, zero); })) {
    return ok;
  }
  switch (type) {
    case WireFormatLite::TYPE_STRING:
    case WireFormatLite::TYPE_BYTES: {
      std::string* value = info.is_repeated ? AddString(number, type) : MutableString(number, type);
      return WireFormatLite::ReadBytes(input, value);
    }
    case WireFormatLite::TYPE_GROUP:
    case WireFormatLite::TYPE_MESSAGE: {
      // Registration does not demand a prototype, and without one no message can be created.
      if (info.message_prototype == nullptr) return false;
      MessageLite* value = info.is_repeated
                               ? AddMessage(number, type, *info.message_prototype)
                               : MutableMessage(number, type, *info.message_prototype);
      // A group has no length prefix and ends at an end tag with its own field number, which is
      // why number is passed only there.
      return type == WireFormatLite::TYPE_GROUP ? WireFormatLite::ReadGroup(number, input, value)
                                                : WireFormatLite::ReadMessage(input, value);
    }
    default:
      return false;
  }
}

// Despite being const, this refreshes cached_size for packed records. It must run again after
// elements change and before Serialize, which writes the cached value as the length prefix.
size_t ExtensionSet::Extension::ByteSize(int number) const {
  FieldType field_type = static_cast<FieldType>(type);
  size_t result = 0;
  if (is_repeated) {
    if (is_packed) {
      size_t payload = 0;
      DispatchScalarFieldType(field_type, [&](auto t, auto zero) {
        using C = decltype(zero);
        for (C value : *repeated_scalars<C>()) payload += ScalarSize<decltype(t)::value>(value);
      });
      cached_size = static_cast<int>(payload);
      // An empty packed list takes no bytes at all. For field 100 holding 1 and 300, the payload
      // is 1 + 2 = 3 bytes; with a two-byte tag and a one-byte length the field takes 6.
      if (payload > 0) {
        result += CodedOutputStream::VarintSize32(
                      WireFormatLite::MakeTag(number, WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) +
                  WireFormatLite::LengthDelimitedSize(payload);
      }
      return result;
    }
    const size_t tag_size = WireFormatLite::TagSize(number, field_type);
    switch (cpp_type()) {
      case WireFormatLite::CPPTYPE_STRING:
        for (const std::string& s : *repeated_strings()) {
          result += tag_size + WireFormatLite::StringSize(s);
        }
        return result;
      case WireFormatLite::CPPTYPE_MESSAGE:
        for (const MessageLite& m : *repeated_messages()) {
          result += tag_size + (field_type == WireFormatLite::TYPE_GROUP
                                    ? WireFormatLite::GroupSize(m)
                                    : WireFormatLite::MessageSize(m));
        }
        return result;
      default:
        DispatchScalarFieldType(field_type, [&](auto t, auto zero) {
          using C = decltype(zero);
          for (C value : *repeated_scalars<C>()) {
            // Unpacked elements each carry a tag: 1 and 300 in field 100 take (2 + 1) + (2 + 2) =
            // 7 bytes.
            result += tag_size + ScalarSize<decltype(t)::value>(value);
          }
        });
        return result;
    }
  }
  // Only singular records get here. A cleared one keeps its storage but counts as absent, and
  // Serialize skips it in the same way.
  if (is_cleared) return 0;
  result = WireFormatLite::TagSize(number, field_type);
  switch (cpp_type()) {
    case WireFormatLite::CPPTYPE_STRING:
      return result + WireFormatLite::StringSize(*string_value);
    case WireFormatLite::CPPTYPE_MESSAGE:
      return result + (field_type == WireFormatLite::TYPE_GROUP
                           ? WireFormatLite::GroupSize(*message_value)
                           : WireFormatLite::MessageSize(*message_value));
    default:
      DispatchScalarFieldType(field_type, [&](auto t, auto zero) {
        result += ScalarSize<decltype(t)::value>(scalar<decltype(zero)>());
      });
      return result;
  }
}

// Must emit exactly the bytes that ByteSize counted, so the two keep the same branches for packed,
// repeated and singular records.
void ExtensionSet::Extension::Serialize(int number, CodedOutputStream* output) const {
  FieldType field_type = static_cast<FieldType>(type);
  WireFormatLite::WireType wire_type = WireFormatLite::WireTypeForFieldType(field_type);
  auto write_message = [&](const MessageLite& m) {
    if (field_type == WireFormatLite::TYPE_GROUP) {
      WireFormatLite::WriteGroup(number, m, output);
    } else {
      WireFormatLite::WriteMessage(number, m, output);
    }
  };
  if (is_repeated) {
    if (is_packed) {
      // Matches the empty case in ByteSize: neither tag nor length is written.
      if (cached_size == 0) return;
      WireFormatLite::WriteTag(number, WireFormatLite::WIRETYPE_LENGTH_DELIMITED, output);
      output->WriteVarint32(static_cast<uint32_t>(cached_size));
      DispatchScalarFieldType(field_type, [&](auto t, auto zero) {
        using C = decltype(zero);
        for (C value : *repeated_scalars<C>()) WriteScalarNoTag<decltype(t)::value>(value, output);
      });
      return;
    }
    switch (cpp_type()) {
      case WireFormatLite::CPPTYPE_STRING:
        for (const std::string& s : *repeated_strings()) WireFormatLite::WriteString(number, s, output);
        return;
      case WireFormatLite::CPPTYPE_MESSAGE:
        for (const MessageLite& m : *repeated_messages()) write_message(m);
        return;
      default:
        DispatchScalarFieldType(field_type, [&](auto t, auto zero) {
          using C = decltype(zero);
          for (C value : *repeated_scalars<C>()) {
            // wire_type is that of a single element, unlike the length-delimited tag of the packed
            // form.
            WireFormatLite::WriteTag(number, wire_type, output);
            WriteScalarNoTag<decltype(t)::value>(value, output);
          }
        });
        return;
    }
  }
  if (is_cleared) return;
  switch (cpp_type()) {
    case WireFormatLite::CPPTYPE_STRING:
      WireFormatLite::WriteString(number, *string_value, output);
      return;
    case WireFormatLite::CPPTYPE_MESSAGE:
      write_message(*message_value);
      return;
    default:
      DispatchScalarFieldType(field_type, [&](auto t, auto zero) {
        WireFormatLite::WriteTag(number, wire_type, output);
        WriteScalarNoTag<decltype(t)::value>(scalar<decltype(zero)>(), output);
      });
  }
}

// Visits every record, so the packed sizes are fresh for the whole set whichever ranges are
// written afterwards.
size_t ExtensionSet::ByteSize() const {
  size_t total = 0;
  for (const auto& [number, extension] : extensions_) total += extension.ByteSize(number);
  return total;
}

void ExtensionSet::SerializeWithCachedSizes(int start_field_number, int end_field_number,
                                            CodedOutputStream* output) const {
  // The map is ordered by number, so a message can write its extension ranges between its ordinary
  // fields and keep ascending order. With start 100 and end 200, numbers 100 to 199 are written.
  for (auto it = extensions_.lower_bound(start_field_number);
       it != extensions_.end() && it->first < end_field_number; ++it) {
    it->second.Serialize(it->first, output);
  }
}

bool ExtensionSet::Extension::IsInitialized() const {
  // Only messages and groups can lack required fields.
  if (cpp_type() != WireFormatLite::CPPTYPE_MESSAGE) return true;
  if (is_repeated) {
    for (const MessageLite& m : *repeated_messages()) {
      if (!m.IsInitialized()) return false;
    }
    return true;
  }
  // A cleared message is not serialised, so its unset required fields do not count against the
  // set.
  return is_cleared || message_value->IsInitialized();
}

bool ExtensionSet::IsInitialized() const {
  for (const auto& [number, extension] : extensions_) {
    if (!extension.IsInitialized()) return false;
  }
  return true;
}

void ExtensionSet::Extension::Clear() {
  WireFormatLite::CppType cpp = cpp_type();
  if (is_repeated) {
    if (cpp == WireFormatLite::CPPTYPE_STRING) {
      repeated_strings()->Clear();
    } else if (cpp == WireFormatLite::CPPTYPE_MESSAGE) {
      repeated_messages()->Clear();
    } else {
      DispatchScalarCppType(cpp, [&](auto zero) { repeated_scalars<decltype(zero)>()->Clear(); });
    }
    return;
  }
  // A cleared scalar keeps its old bits in the union; is_cleared alone hides them from GetScalar
  // and the writer until SetScalar stores a new value.
  if (!is_cleared) {
    if (cpp == WireFormatLite::CPPTYPE_STRING) string_value->clear();
    if (cpp == WireFormatLite::CPPTYPE_MESSAGE) message_value->Clear();
    is_cleared = true;
  }
}

// The records stay in the map, so empty() remains false after clearing a set that has held
// something.
void ExtensionSet::Clear() {
  for (auto& [number, extension] : extensions_) extension.Clear();
}

// Repeated elements are appended, singular strings and scalars are replaced, and singular messages
// are merged into the existing one. A number present in both sets must have the same type and
// repeatedness, since existing records are not compared with the source.
void ExtensionSet::MergeFrom(const ExtensionSet& other) {
  ZUD_RUNTIME_CHECK_NE(&other, this);
  for (const auto& entry : other.extensions_) {
    // Plain names, not structured bindings: the lambdas below capture them.
    const int number = entry.first;
    const Extension& from = entry.second;
    FieldType type = static_cast<FieldType>(from.type);
    WireFormatLite::CppType cpp = from.cpp_type();
    if (from.is_repeated) {
      Extension* to;
      // A new record needs its container before merging, even if the source list is empty. Its
      // cached_size starts at 0 and is not copied, so ByteSize has to run on this set before it is
      // written.
      if (MaybeNewExtension(number, &to)) {
        to->type = from.type;
        to->is_repeated = true;
        to->is_packed = from.is_packed;
        if (cpp == WireFormatLite::CPPTYPE_STRING) {
          to->repeated_value = new RepeatedPtrField<std::string>;
        } else if (cpp == WireFormatLite::CPPTYPE_MESSAGE) {
          to->repeated_value = new RepeatedPtrField<MessageLite>;
        } else {
          DispatchScalarCppType(cpp, [&](auto zero) {
            to->repeated_value = new RepeatedField<decltype(zero)>;
          });
        }
      }
      if (cpp == WireFormatLite::CPPTYPE_STRING) {
        to->repeated_strings()->MergeFrom(*from.repeated_strings());
      } else if (cpp == WireFormatLite::CPPTYPE_MESSAGE) {
        to->repeated_messages()->MergeFrom(*from.repeated_messages());
      } else {
        DispatchScalarCppType(cpp, [&](auto zero) {
          using C = decltype(zero);
          to->repeated_scalars<C>()->MergeFrom(*from.repeated_scalars<C>());
        });
      }
      continue;
    }
    // An absent value does not erase a present one: if this set holds 5 and the other's record is
    // cleared, 5 remains.
    if (from.is_cleared) continue;
    switch (cpp) {
      case WireFormatLite::CPPTYPE_STRING:
        *MutableString(number, type) = *from.string_value;
        break;
      case WireFormatLite::CPPTYPE_MESSAGE:
        // The source message doubles as the prototype, so a missing target is created with the
        // same class and then filled by the merge.
        MutableMessage(number, type, *from.message_value)
            ->CheckTypeAndMergeFrom(*from.message_value);
        break;
      default:
        DispatchScalarCppType(cpp, [&](auto zero) {
          using C = decltype(zero);
          SetScalar<C>(number, type, from.scalar<C>());
        });
    }
  }
}

}  // namespace zud

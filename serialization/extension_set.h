// ExtensionSet: the values of the extension fields of one message, keyed by field number and
// stored by field type, and the process-wide registry that makes extensions known.
//
// A parser that meets a field number inside one of its message's extension ranges hands the
// field to ParseField: a registered extension is decoded into the set, anything else (no
// registration, wrong wire type, invalid enum value) is copied verbatim to the message's
// unknown fields. Records are created on first use and never removed; Clear marks singular
// records cleared and empties containers, keeping their storage for reuse. Every value lives
// on the heap and is owned by the set.
//
// The registry is written only during static initialisation and read without locks
// afterwards, from any thread. A set follows its message: one thread at a time.
#ifndef ZUD_SERIALIZATION_EXTENSION_SET_H_
#define ZUD_SERIALIZATION_EXTENSION_SET_H_

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"
#include "serialization/message_lite.h"
#include "serialization/repeated_field.h"
#include "serialization/repeated_ptr_field.h"
#include "serialization/wire_format_lite.h"

namespace zud {

// A registry entry.
struct ExtensionInfo {
  uint8_t type = 0;  // WireFormatLite::FieldType
  bool is_repeated = false;
  bool is_packed = false;
  // Enum extensions: the validity test and its argument (null: every value is valid).
  bool (*enum_is_valid)(const void* arg, int value) = nullptr;
  const void* enum_is_valid_arg = nullptr;
  // Message and group extensions: the default instance of the extension's class.
  const MessageLite* message_prototype = nullptr;
};

// Registers a singular, unpacked message extension of `containing_type` (its default
// instance). Registering a pair twice is fatal ("Multiple extension registrations for type
// ..."). Only during static initialisation.
void RegisterMessageExtension(const MessageLite* containing_type, int number,
                              const MessageLite* prototype);
// The general form, for scalar, string, enum and message extensions.
void RegisterExtension(const MessageLite* containing_type, int number, const ExtensionInfo& info);

// Looks extensions of one containing type up in the registry.
class GeneratedExtensionFinder {
 public:
  explicit GeneratedExtensionFinder(const MessageLite* containing_type)
      : containing_type_(containing_type) {}
  bool Find(int number, ExtensionInfo* output) const;

 private:
  const MessageLite* containing_type_;
};

class ExtensionSet {
 public:
  using FieldType = WireFormatLite::FieldType;

  ExtensionSet() = default;
  ExtensionSet(const ExtensionSet&) = delete;
  ExtensionSet& operator=(const ExtensionSet&) = delete;
  ~ExtensionSet();

  bool Has(int number) const;
  // Elements of a repeated extension (0 when absent).
  int ExtensionSize(int number) const;

  // Singular scalars: T is int32_t (also enums), int64_t, uint32_t, uint64_t, float, double or
  // bool.
  template <typename T>
  T GetScalar(int number, T default_value) const;
  template <typename T>
  void SetScalar(int number, FieldType type, T value);
  template <typename T>
  void AddScalar(int number, FieldType type, bool packed, T value);
  template <typename T>
  const RepeatedField<T>* GetRepeatedScalar(int number) const;

  void SetInt32(int number, FieldType type, int32_t value) { SetScalar(number, type, value); }
  void SetEnum(int number, FieldType type, int value) { SetScalar<int32_t>(number, type, value); }
  int32_t GetInt32(int number, int32_t default_value) const {
    return GetScalar(number, default_value);
  }

  const std::string& GetString(int number, const std::string& default_value) const;
  std::string* MutableString(int number, FieldType type);
  std::string* AddString(int number, FieldType type);
  const std::string& GetRepeatedString(int number, int index) const;

  // The stored message, or `default_value` when no record exists (a cleared record still
  // yields its cleared message).
  const MessageLite& GetMessage(int number, const MessageLite& default_value) const;
  MessageLite* MutableMessage(int number, FieldType type, const MessageLite& prototype);
  MessageLite* AddMessage(int number, FieldType type, const MessageLite& prototype);
  const MessageLite& GetRepeatedMessage(int number, int index) const;

  // Decodes the field whose tag was just read, or copies it to `unknown_fields`. False on
  // malformed input, limit violations and an exhausted recursion budget.
  bool ParseField(uint32_t tag, CodedInputStream* input, const MessageLite* containing_type,
                  CodedOutputStream* unknown_fields);

  // Encoded size of all extensions; caches packed payload sizes.
  size_t ByteSize() const;
  // Writes the extensions with start <= number < end, in ascending number.
  void SerializeWithCachedSizes(int start_field_number, int end_field_number,
                                CodedOutputStream* output) const;
  bool IsInitialized() const;
  void Clear();
  void MergeFrom(const ExtensionSet& other);
  void Swap(ExtensionSet* other) { extensions_.swap(other->extensions_); }
  bool empty() const { return extensions_.empty(); }

 private:
  struct Extension {
    union {
      int32_t int32_value;
      int64_t int64_value;
      uint32_t uint32_value;
      uint64_t uint64_value;
      float float_value;
      double double_value;
      bool bool_value;
      std::string* string_value;
      MessageLite* message_value;
      void* repeated_value;  // RepeatedField<T>* or RepeatedPtrField<...>*
    };
    uint8_t type;
    bool is_repeated;
    bool is_cleared;
    bool is_packed;
    mutable int cached_size;

    WireFormatLite::CppType cpp_type() const {
      return WireFormatLite::FieldTypeToCppType(static_cast<FieldType>(type));
    }
    RepeatedPtrField<std::string>* repeated_strings() const {
      return static_cast<RepeatedPtrField<std::string>*>(repeated_value);
    }
    RepeatedPtrField<MessageLite>* repeated_messages() const {
      return static_cast<RepeatedPtrField<MessageLite>*>(repeated_value);
    }
    template <typename T>
    RepeatedField<T>* repeated_scalars() const {
      return static_cast<RepeatedField<T>*>(repeated_value);
    }
    template <typename T>
    T& scalar();
    template <typename T>
    const T& scalar() const {
      return const_cast<Extension*>(this)->scalar<T>();
    }

    void Free();
    void Clear();
    size_t ByteSize(int number) const;
    void Serialize(int number, CodedOutputStream* output) const;
    bool IsInitialized() const;
  };

  // Finds the record for `number` or inserts a zeroed one; true when inserted.
  bool MaybeNewExtension(int number, Extension** result);
  const Extension* Find(int number) const;
  bool ParseFieldWithInfo(int number, bool was_packed_on_wire, const ExtensionInfo& info,
                          CodedInputStream* input, CodedOutputStream* unknown_fields);

  std::map<int, Extension> extensions_;
};

// Calls `f(T())` with the element type T that stores values of C++ type `cpp_type`.
template <typename F>
void DispatchScalarCppType(WireFormatLite::CppType cpp_type, F&& f) {
  switch (cpp_type) {
    case WireFormatLite::CPPTYPE_INT32:
    case WireFormatLite::CPPTYPE_ENUM: f(int32_t()); break;
    case WireFormatLite::CPPTYPE_INT64: f(int64_t()); break;
    case WireFormatLite::CPPTYPE_UINT32: f(uint32_t()); break;
    case WireFormatLite::CPPTYPE_UINT64: f(uint64_t()); break;
    case WireFormatLite::CPPTYPE_DOUBLE: f(double()); break;
    case WireFormatLite::CPPTYPE_FLOAT: f(float()); break;
    case WireFormatLite::CPPTYPE_BOOL: f(bool()); break;
    default: break;
  }
}

template <typename T>
T& ExtensionSet::Extension::scalar() {
  if constexpr (std::is_same_v<T, int32_t>) return int32_value;
  else if constexpr (std::is_same_v<T, int64_t>) return int64_value;
  else if constexpr (std::is_same_v<T, uint32_t>) return uint32_value;
  else if constexpr (std::is_same_v<T, uint64_t>) return uint64_value;
  else if constexpr (std::is_same_v<T, float>) return float_value;
  else if constexpr (std::is_same_v<T, double>) return double_value;
  else {
    static_assert(std::is_same_v<T, bool>, "not a scalar extension type");
    return bool_value;
  }
}

template <typename T>
T ExtensionSet::GetScalar(int number, T default_value) const {
  const Extension* extension = Find(number);
  if (extension == nullptr || extension->is_cleared || extension->is_repeated) {
    return default_value;
  }
  return extension->scalar<T>();
}

template <typename T>
void ExtensionSet::SetScalar(int number, FieldType type, T value) {
  Extension* extension;
  if (MaybeNewExtension(number, &extension)) {
    extension->type = static_cast<uint8_t>(type);
    extension->is_repeated = false;
  }
  extension->scalar<T>() = value;
  extension->is_cleared = false;
}

template <typename T>
void ExtensionSet::AddScalar(int number, FieldType type, bool packed, T value) {
  Extension* extension;
  if (MaybeNewExtension(number, &extension)) {
    extension->type = static_cast<uint8_t>(type);
    extension->is_repeated = true;
    extension->is_packed = packed;
    extension->repeated_value = new RepeatedField<T>;
  }
  extension->repeated_scalars<T>()->Add(value);
}

template <typename T>
const RepeatedField<T>* ExtensionSet::GetRepeatedScalar(int number) const {
  const Extension* extension = Find(number);
  if (extension == nullptr || !extension->is_repeated) return nullptr;
  return extension->repeated_scalars<T>();
}

}  // namespace zud

#endif  // ZUD_SERIALIZATION_EXTENSION_SET_H_

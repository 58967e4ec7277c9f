// The shared runtime of the viewer's two JNI modules (ApiSwigJNI and PlatformGlueSwigJNI):
// their module state, the one table of failure texts both raise through
// JavaThrowExceptionByCode, and the argument and result conversions every wrapper uses.
//
// A wrapper converts its arguments in parameter order. A failed null check raises at once and
// the wrapper returns 0, null or false without calling the operation. A message that does not
// parse raises its RuntimeException and conversion goes on, so that a later failed null check
// replaces it; the operation is not called either way (calling it could reach Java with an
// exception pending).
#ifndef ZUD_IMAGERY_VIEWER_JNI_SWIG_RUNTIME_H_
#define ZUD_IMAGERY_VIEWER_JNI_SWIG_RUNTIME_H_

#include <jni.h>

#include <cstdint>
#include <string>

#include "serialization/message_lite.h"

namespace geo_imagery_viewer_lib_render {
namespace jni {

// Failure texts (code 7 unless said otherwise).
inline constexpr char kNullString[] = "null string";
inline constexpr char kNullArray[] = "null array";
inline constexpr char kNullPhotoId[] =
    "geo_imagery_viewer_lib_render::api::PhotoId const & reference is null";
inline constexpr char kNullRenderOptions[] =
    "geo_imagery_viewer_lib_render::api::RenderOptions const & reference is null";
inline constexpr char kNullServicesConfig[] =
    "geo_imagery_viewer_lib_render::api::ServicesConfig const & reference is null";
inline constexpr char kNullIconHandle[] =
    "geo_imagery_viewer_lib_render::api::IconHandle const & reference is null";
inline constexpr char kNullIconOptions[] =
    "geo_imagery_viewer_lib_render::api::IconOptions const & reference is null";
inline constexpr char kNullGlEnum[] = "Attempt to dereference null GLenum";
inline constexpr char kNullUpcallObject[] = "null upcall object";
// Code 4: a byte count below 0 or past the end of its array.
inline constexpr char kLengthOutsideArray[] = "length outside the array";
// Code 3.
inline constexpr char kUnparsableCamera[] =
    "Unable to parse lumo_shared::geom::Camera protocol message.";
inline constexpr char kUnparsablePhotoMetadata[] =
    "Unable to parse geo_photo_service::PhotoMetadata protocol message.";
inline constexpr char kUnparsableImageKey[] =
    "Unable to parse geo_photo_service::ImageKey protocol message.";

void ThrowNullPointer(JNIEnv* env, const char* message);

// The object at `address`, or null after raising `null_text` for address 0.
template <typename T>
T* RequireObject(JNIEnv* env, jlong address, const char* null_text) {
  if (address == 0) {
    ThrowNullPointer(env, null_text);
    return nullptr;
  }
  return reinterpret_cast<T*>(static_cast<intptr_t>(address));
}

template <typename T>
T* ObjectAt(jlong address) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(address));
}

template <typename T>
jlong AddressOf(T* object) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(object));
}

// The receiver at `address`; address 0 reaches no object and raises code 7 naming the class.
template <typename T>
T* RequireReceiver(JNIEnv* env, jlong address, const char* class_name) {
  if (address == 0) {
    ThrowNullPointer(env, (std::string("null ") + class_name + " receiver").c_str());
    return nullptr;
  }
  return ObjectAt<T>(address);
}

// A String argument that becomes a std::string: false for null (raising "null string") or
// when the VM cannot give the characters (its own exception then pending).
bool ToStdString(JNIEnv* env, jstring string, std::string* out);

// A String argument passed as a pointer to its characters (null passes null), released when
// this goes. Not ok when the VM could not give them (its exception then pending).
class StringChars {
 public:
  StringChars(JNIEnv* env, jstring string);
  StringChars(const StringChars&) = delete;
  StringChars& operator=(const StringChars&) = delete;
  ~StringChars();
  bool ok() const { return ok_; }
  const char* get() const { return chars_; }

 private:
  JNIEnv* env_;
  jstring string_;
  const char* chars_ = nullptr;
  bool ok_ = false;
};

// A byte array passed as a string of bytes: false for null (raising "null array") or when the
// VM cannot give the elements.
bool ToByteString(JNIEnv* env, jbyteArray array, std::string* out);

// A byte array and a count of its bytes, passed as a pointer and a length; the elements are
// released without copying back. Not ok for a null array ("null array"), a count below 0 or
// past the array (code 4), or elements the VM cannot give.
class ByteArrayElements {
 public:
  ByteArrayElements(JNIEnv* env, jbyteArray array, jlong length);
  ByteArrayElements(const ByteArrayElements&) = delete;
  ByteArrayElements& operator=(const ByteArrayElements&) = delete;
  ~ByteArrayElements();
  bool ok() const { return ok_; }
  const char* data() const { return reinterpret_cast<const char*>(elements_); }
  int64_t length() const { return length_; }

 private:
  JNIEnv* env_;
  jbyteArray array_;
  jbyte* elements_ = nullptr;
  int64_t length_ = 0;
  bool ok_ = false;
};

// The in-and-out double array of a rail location: the operation always gets room for four
// doubles (the first min(length, 4) elements copied in, the rest 0), and as many are copied
// back when this goes. Not ok for a null array ("null array").
class RailDoubles {
 public:
  static constexpr int kCount = 4;
  RailDoubles(JNIEnv* env, jdoubleArray array);
  RailDoubles(const RailDoubles&) = delete;
  RailDoubles& operator=(const RailDoubles&) = delete;
  ~RailDoubles();
  bool ok() const { return array_ != nullptr; }
  double* data() { return values_; }

 private:
  JNIEnv* env_;
  jdoubleArray array_;
  jsize used_ = 0;
  double values_[kCount] = {};
};

// A byte-array message argument. A null array is not parsed and leaves `*present` false; an
// array that does not parse raises `unparsable_text` (code 3) and returns false.
//
// Every conversion makes its null check first; with an exception already pending (an earlier
// argument that did not parse) it then stops without touching the VM and reports failure.
bool ToMessage(JNIEnv* env, jbyteArray array, zud::MessageLite* message, bool* present,
               const char* unparsable_text);

// A message result as a new byte array (null with an exception pending on failure).
jbyteArray FromMessage(JNIEnv* env, const zud::MessageLite& message);

// A string result: modified UTF-8 for plain ASCII, other bytes through the byte-preserving
// transport of jni/marshal.h.
jstring FromStdString(JNIEnv* env, const std::string& value);

// Whether any exception is pending: the wrapper then returns without calling.
inline bool Pending(JNIEnv* env) { return env->ExceptionCheck() == JNI_TRUE; }

// Module state, filled by swig_module_init of each module class.
constexpr int kPlatformGlueCallbacks = 15;
struct ApiModule {
  jclass module_class = nullptr;
  jmethodID on_complete = nullptr;
};
struct PlatformGlueModule {
  jclass module_class = nullptr;
  jmethodID callbacks[kPlatformGlueCallbacks] = {};
};
// swig_module_init of each module class: holds a global reference to the class and looks up
// its static callbacks in table order, stopping at the first that is missing (its
// NoSuchMethodError then pending). Runs once; a repeated call changes nothing.
void InitApiModule(JNIEnv* env, jclass module_class);
void InitPlatformGlueModule(JNIEnv* env, jclass module_class);
const ApiModule& GetApiModule();
const PlatformGlueModule& GetPlatformGlueModule();

// The generated API's three global records {0, empty}, {1, empty}, {2, empty}, built by the
// library's load-time steps (InitViewerApiGlobals) and destroyed at exit.
struct GeneratedApiRecord {
  int32_t code;
  std::string bytes;
};
using GeneratedApiRecords = GeneratedApiRecord[3];
const GeneratedApiRecords& ViewerApiGlobals();
void InitViewerApiGlobals();

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_JNI_SWIG_RUNTIME_H_

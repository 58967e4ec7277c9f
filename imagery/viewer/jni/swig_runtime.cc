/*
 * Carries values between Java and the viewer's C++ code, and holds the class references and method
 * ids needed to call back into Java. The two initialisers each fill one file-level struct once,
 * and the getters hand those out as const references. The argument converters share an order: null
 * check, then a test for a pending exception, and only then a read of the Java data, because JNI
 * permits few calls while an exception is pending. Objects that borrow characters or elements
 * return them in their destructors, so they must outlive the use of their pointers.
 */
#include "imagery/viewer/jni/swig_runtime.h"

#include <algorithm>

#include "jni/marshal.h"
#include "jni/message/message_marshal.h"
#include "jni/status_exception.h"

namespace geo_imagery_viewer_lib_render {
namespace jni {
namespace {

ApiModule api_module;
PlatformGlueModule platform_glue_module;

struct Callback {
  const char* name;
  const char* signature;
};

// Begins a JNI class descriptor with its leading L; each use adds the class name and the closing
// semicolon, and adjacent literals join at compile time.
#define ZUD_VIEWER_JNI "Lcom/vexora/geo/imagery/viewer/jni/"
// Row i supplies callbacks[i] of the platform module, so reordering rows changes which method an
// index means. The methods are static and take the Java object first: "ImageService;JI)V" means
// the object, a long and an int, returning nothing. The number of rows must match
// kPlatformGlueCallbacks: one too many does not compile, one too few leaves a row of null
// pointers.
constexpr Callback kPlatformGlueCallbackTable[kPlatformGlueCallbacks] = {
    {"SwigDirector_NetworkService_performRequest", "(" ZUD_VIEWER_JNI "NetworkService;J)V"},
    {"SwigDirector_ImageService_performImageRequest__SWIG_0",
     "(" ZUD_VIEWER_JNI "ImageService;J)V"},
    {"SwigDirector_ImageService_performImageRequest__SWIG_1",
     "(" ZUD_VIEWER_JNI "ImageService;JI)V"},
    {"SwigDirector_ImageService_cancelImageRequest", "(" ZUD_VIEWER_JNI "ImageService;J)V"},
    {"SwigDirector_TextService_performTextRequest", "(" ZUD_VIEWER_JNI "TextService;J)V"},
    {"SwigDirector_TextService_setTextFont",
     "(" ZUD_VIEWER_JNI "TextService;ILjava/lang/String;)V"},
    {"SwigDirector_SchedulingService_scheduleTask", "(" ZUD_VIEWER_JNI "SchedulingService;JI)V"},
    {"SwigDirector_AndroidPlatformImageService_performImageRequest__SWIG_0",
     "(" ZUD_VIEWER_JNI "AndroidPlatformImageService;J)V"},
    {"SwigDirector_AndroidPlatformImageService_performImageRequest__SWIG_1",
     "(" ZUD_VIEWER_JNI "AndroidPlatformImageService;JI)V"},
    {"SwigDirector_AndroidPlatformImageService_cancelImageRequest",
     "(" ZUD_VIEWER_JNI "AndroidPlatformImageService;J)V"},
    {"SwigDirector_AndroidPlatformImageService_performDecodeRequest",
     "(" ZUD_VIEWER_JNI "AndroidPlatformImageService;J[B)V"},
    {"SwigDirector_AndroidPlatformImageService_uploadImage",
     "(" ZUD_VIEWER_JNI "AndroidPlatformImageService;I)Z"},
    {"SwigDirector_AndroidPlatformTextService_performTextRequest",
     "(" ZUD_VIEWER_JNI "AndroidPlatformTextService;J)V"},
    {"SwigDirector_AndroidPlatformTextService_setTextFont",
     "(" ZUD_VIEWER_JNI "AndroidPlatformTextService;ILjava/lang/String;)V"},
    {"SwigDirector_AndroidPlatformTextService_uploadImage",
     "(" ZUD_VIEWER_JNI "AndroidPlatformTextService;I)Z"},
};
constexpr char kOnCompleteName[] = "SwigDirector_Callback_onComplete";
constexpr char kOnCompleteSignature[] = "(" ZUD_VIEWER_JNI "Callback;IJ[B)V";
#undef ZUD_VIEWER_JNI

// A global reference to the module class, once; null when it cannot be made or the module was
// already initialised (initialisation is not repeated).
jclass HoldModuleClass(JNIEnv* env, jclass module_class, jclass held) {
  if (held != nullptr || module_class == nullptr) return nullptr;
  // A class passed to a native method is a local reference that ends with the call, so keeping it
  // needs a global one. Holding the class also keeps it from being unloaded, which would make its
  // method ids invalid.
  return static_cast<jclass>(env->NewGlobalRef(module_class));
}

}  // namespace

void ThrowNullPointer(JNIEnv* env, const char* message) {
  zud::JavaThrowExceptionByCode(env, zud::kJavaNullPointerException, message);
}

bool ToStdString(JNIEnv* env, jstring string, std::string* out) {
  if (string == nullptr) {
    ThrowNullPointer(env, kNullString);
    return false;
  }
  if (Pending(env)) return false;  // an earlier argument failed to parse
  const char* chars = env->GetStringUTFChars(string, nullptr);
  if (chars == nullptr) return false;
  // Modified UTF-8 writes U+0000 as two non-zero bytes, so copying up to the terminator does not
  // cut the string at an embedded null character.
  out->assign(chars);
  env->ReleaseStringUTFChars(string, chars);
  return true;
}

StringChars::StringChars(JNIEnv* env, jstring string) : env_(env), string_(string) {
  if (string == nullptr) {
    // Null is a valid argument here: ok() is true while get() stays null, so callers must test
    // ok() and not the pointer.
    ok_ = true;
    return;
  }
  if (Pending(env)) return;
  chars_ = env->GetStringUTFChars(string, nullptr);
  ok_ = chars_ != nullptr;
}

StringChars::~StringChars() {
  if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
}

bool ToByteString(JNIEnv* env, jbyteArray array, std::string* out) {
  if (array == nullptr) {
    ThrowNullPointer(env, kNullArray);
    return false;
  }
  if (Pending(env)) return false;
  // Sized first so that the VM writes straight into the string's buffer. An empty array gives an
  // empty string.
  out->resize(static_cast<size_t>(env->GetArrayLength(array)));
  env->GetByteArrayRegion(array, 0, static_cast<jsize>(out->size()),
                          reinterpret_cast<jbyte*>(out->data()));
  // GetByteArrayRegion returns nothing, so a pending exception is its only sign of failure.
  return !Pending(env);
}

ByteArrayElements::ByteArrayElements(JNIEnv* env, jbyteArray array, jlong length)
    : env_(env), array_(array), length_(length) {
  if (array == nullptr) {
    ThrowNullPointer(env, kNullArray);
    return;
  }
  if (Pending(env)) return;
  // Compared as a 64-bit value before any narrowing, so 4294967297 is refused and does not wrap to
  // 1. For an array of 10 bytes, counts 0 to 10 pass and 11 raises.
  if (length < 0 || length > env->GetArrayLength(array)) {
    zud::JavaThrowExceptionByCode(env, zud::kJavaIndexOutOfBoundsException, kLengthOutsideArray);
    return;
  }
  elements_ = env->GetByteArrayElements(array, nullptr);
  ok_ = elements_ != nullptr;
}

ByteArrayElements::~ByteArrayElements() {
  if (elements_ != nullptr) env_->ReleaseByteArrayElements(array_, elements_, JNI_ABORT);
}

RailDoubles::RailDoubles(JNIEnv* env, jdoubleArray array) : env_(env), array_(array) {
  if (array == nullptr) {
    ThrowNullPointer(env, kNullArray);
    return;
  }
  if (Pending(env)) {
    // Makes ok() false and also keeps the destructor from writing to the array.
    array_ = nullptr;
    return;
  }
  // An array of 2 gives {a, b, 0, 0} and gets 2 values back; of an array of 6, the last two
  // elements are neither read nor written. An empty array still counts as ok.
  used_ = std::min<jsize>(env->GetArrayLength(array), kCount);
  env->GetDoubleArrayRegion(array, 0, used_, values_);
}

RailDoubles::~RailDoubles() {
  // Copied back whatever the operation did, as the array's own elements would have been.
  if (array_ != nullptr && used_ > 0 && !Pending(env_)) {
    // Not reached with an exception pending, when JNI forbids this call; the Java array then keeps
    // its old values.
    env_->SetDoubleArrayRegion(array_, 0, used_, values_);
  }
}

bool ToMessage(JNIEnv* env, jbyteArray array, zud::MessageLite* message, bool* present,
               const char* unparsable_text) {
  *present = array != nullptr;
  // Succeeds even while an earlier argument's exception is pending, so a true result alone does
  // not permit the operation: the wrapper must also test Pending.
  if (array == nullptr) return true;
  if (Pending(env)) return false;
  if (zud::JavaBytesToProto(env, array, message)) return true;
  zud::JavaThrowExceptionByCode(env, zud::kJavaRuntimeException, unparsable_text);
  return false;
}

jbyteArray FromMessage(JNIEnv* env, const zud::MessageLite& message) {
  return zud::ProtoToJavaByteArray(env, message);
}

jstring FromStdString(JNIEnv* env, const std::string& value) {
  return zud::StdStringToJavaString(env, value);
}

const ApiModule& GetApiModule() { return api_module; }
const PlatformGlueModule& GetPlatformGlueModule() { return platform_glue_module; }

const GeneratedApiRecords& ViewerApiGlobals() {
  static GeneratedApiRecords records = {{0, {}}, {1, {}}, {2, {}}};
  return records;
}

// Called only for its effect: the first call to ViewerApiGlobals builds the function's static
// records.
void InitViewerApiGlobals() { ViewerApiGlobals(); }

void InitApiModule(JNIEnv* env, jclass module_class) {
  jclass held = HoldModuleClass(env, module_class, api_module.module_class);
  if (held == nullptr) return;
  // Stored before the lookup, so a failed lookup is not tried again: a later call finds the class
  // held and returns, with on_complete still null.
  api_module.module_class = held;
  api_module.on_complete = env->GetStaticMethodID(held, kOnCompleteName, kOnCompleteSignature);
}

void InitPlatformGlueModule(JNIEnv* env, jclass module_class) {
  jclass held = HoldModuleClass(env, module_class, platform_glue_module.module_class);
  if (held == nullptr) return;
  platform_glue_module.module_class = held;
  for (int i = 0; i < kPlatformGlueCallbacks; ++i) {
    const Callback& callback = kPlatformGlueCallbackTable[i];
    jmethodID id = env->GetStaticMethodID(held, callback.name, callback.signature);
    // Another lookup is not allowed with the error pending. The ids already found stay, and the
    // rest remain null.
    if (id == nullptr) return;
    platform_glue_module.callbacks[i] = id;
  }
}

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render


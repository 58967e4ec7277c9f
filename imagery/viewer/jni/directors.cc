/*
 * Forwards calls on native service, callback and image objects to the Java objects that extend
 * them. Static tables name the Java base class and overridable methods of each director class; the
 * base Director uses them on connection to find which methods Java overrides. Each native override
 * then hands Upcall a method number, an error text, a static Java callback and a lambda that
 * converts the arguments and makes the call. Three numberings must stay in step: the position in a
 * method table, the number passed by the override, and the callback index in the module class.
 */
#include "imagery/viewer/jni/directors.h"

#include <cstring>

#include "jni/marshal.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace jni {
namespace {

// Adjacent string literals are joined at compile time. The first macro gives the slash-separated
// name FindClass expects, the second the L...; form used inside method descriptors.
#define ZUD_JNI_CLASS(name) "com/vexora/geo/imagery/viewer/jni/" name
#define ZUD_JNI_TYPE(name) "Lcom/vexora/geo/imagery/viewer/jni/" name ";"

constexpr DirectorMethod kPerformImageRequest0 = {
    "performImageRequest", "(" ZUD_JNI_TYPE("ImageRequest") ")V"};
// Both overloads share one Java name, so only the descriptor tells them apart. This one expands to
// "(Lcom/vexora/geo/imagery/viewer/jni/ImageRequest;I)V".
constexpr DirectorMethod kPerformImageRequest1 = {
    "performImageRequest", "(" ZUD_JNI_TYPE("ImageRequest") "I)V"};
constexpr DirectorMethod kCancelImageRequest = {
    "cancelImageRequest", "(" ZUD_JNI_TYPE("ImageRequest") ")V"};
constexpr DirectorMethod kPerformTextRequest = {
    "performTextRequest", "(" ZUD_JNI_TYPE("TextRequest") ")V"};
constexpr DirectorMethod kSetTextFont = {"setTextFont", "(ILjava/lang/String;)V"};
constexpr DirectorMethod kUploadImage = {"uploadImage", "(I)Z"};

// An entry's position in these tables is its method number: it indexes base_ids and the override
// flags, and the overrides below pass it as a literal. Inserting or moving an entry means
// renumbering those literals.
constexpr DirectorMethod kNetworkServiceMethods[] = {
    {"performRequest", "(" ZUD_JNI_TYPE("NetworkRequest") ")V"}};
constexpr DirectorMethod kImageServiceMethods[] = {kPerformImageRequest0, kPerformImageRequest1,
                                                   kCancelImageRequest};
constexpr DirectorMethod kTextServiceMethods[] = {kPerformTextRequest, kSetTextFont};
constexpr DirectorMethod kSchedulingServiceMethods[] = {
    {"scheduleTask", "(" ZUD_JNI_TYPE("Task") "I)V"}};
// The first three entries match kImageServiceMethods, the decode request is number 3 and the
// upload is number 4. This fills all five slots of kMaxDirectorMethods.
constexpr DirectorMethod kAndroidImageServiceMethods[] = {
    kPerformImageRequest0, kPerformImageRequest1, kCancelImageRequest,
    {"performDecodeRequest", "(" ZUD_JNI_TYPE("ImageRequest") "[B)V"}, kUploadImage};
// The upload is number 2 here but number 4 for the image service, although both tables share the
// same kUploadImage entry.
constexpr DirectorMethod kAndroidTextServiceMethods[] = {kPerformTextRequest, kSetTextFont,
                                                         kUploadImage};
constexpr DirectorMethod kCallbackMethods[] = {
    {"onComplete",
     "(I" ZUD_JNI_TYPE("PhotoId") "Lcom/vexora/geo/photo/PhotoMetadata;)V"}};

// Taking the array by reference keeps its length in the type, so the count cannot drift from the
// table.
template <size_t N>
constexpr int CountOf(const DirectorMethod (&)[N]) {
  // The id cache and the override flags are fixed arrays of kMaxDirectorMethods, so a longer table
  // must fail to compile instead of overrunning them.
  static_assert(N <= kMaxDirectorMethods);
  return N;
}

// These records are not const because the first connection fills in their cached class and method
// ids. One record serves all directors of its class, and each director keeps a pointer to it, so
// the records must outlive the directors.
DirectorClass network_service_class{ZUD_JNI_CLASS("NetworkService"), kNetworkServiceMethods,
                                    CountOf(kNetworkServiceMethods)};
DirectorClass image_service_class{ZUD_JNI_CLASS("ImageService"), kImageServiceMethods,
                                  CountOf(kImageServiceMethods)};
DirectorClass text_service_class{ZUD_JNI_CLASS("TextService"), kTextServiceMethods,
                                 CountOf(kTextServiceMethods)};
DirectorClass scheduling_service_class{ZUD_JNI_CLASS("SchedulingService"),
                                       kSchedulingServiceMethods,
                                       CountOf(kSchedulingServiceMethods)};
DirectorClass android_image_service_class{ZUD_JNI_CLASS("AndroidPlatformImageService"),
                                          kAndroidImageServiceMethods,
                                          CountOf(kAndroidImageServiceMethods)};
DirectorClass android_text_service_class{ZUD_JNI_CLASS("AndroidPlatformTextService"),
                                         kAndroidTextServiceMethods,
                                         CountOf(kAndroidTextServiceMethods)};
DirectorClass callback_class{ZUD_JNI_CLASS("Callback"), kCallbackMethods,
                             CountOf(kCallbackMethods)};
// Images have no overridable methods, so connecting one sets no flags. The director still gives it
// a Java reference and the disconnect notice on destruction.
DirectorClass image_class{ZUD_JNI_CLASS("Image"), nullptr, 0};

#undef ZUD_JNI_CLASS
#undef ZUD_JNI_TYPE

// Builds the message raised when Java leaves a pure operation without an override. For SetTextFont
// it ends in "geo_imagery_viewer_lib_render::api::TextService::SetTextFont."; both
// PerformImageRequest overloads of a class share one text.
#define ZUD_PURE(name) "Attempted to invoke pure virtual method geo_imagery_viewer_lib_render::" name "."
constexpr char kPureNetworkPerformRequest[] = ZUD_PURE("api::NetworkService::PerformRequest");
constexpr char kPureImagePerformImageRequest[] =
    ZUD_PURE("api::ImageService::PerformImageRequest");
constexpr char kPureImageCancelImageRequest[] = ZUD_PURE("api::ImageService::CancelImageRequest");
constexpr char kPureTextPerformTextRequest[] = ZUD_PURE("api::TextService::PerformTextRequest");
constexpr char kPureTextSetTextFont[] = ZUD_PURE("api::TextService::SetTextFont");
constexpr char kPureSchedulingScheduleTask[] = ZUD_PURE("api::SchedulingService::ScheduleTask");
constexpr char kPureAndroidPerformImageRequest[] =
    ZUD_PURE("AndroidPlatformImageService::PerformImageRequest");
constexpr char kPureAndroidCancelImageRequest[] =
    ZUD_PURE("AndroidPlatformImageService::CancelImageRequest");
constexpr char kPureAndroidPerformDecodeRequest[] =
    ZUD_PURE("AndroidPlatformImageService::PerformDecodeRequest");
constexpr char kPureAndroidImageUploadImage[] =
    ZUD_PURE("AndroidPlatformImageService::UploadImage");
constexpr char kPureAndroidPerformTextRequest[] =
    ZUD_PURE("AndroidPlatformTextService::PerformTextRequest");
constexpr char kPureAndroidSetTextFont[] = ZUD_PURE("AndroidPlatformTextService::SetTextFont");
constexpr char kPureAndroidTextUploadImage[] = ZUD_PURE("AndroidPlatformTextService::UploadImage");
#undef ZUD_PURE

// Indices of PlatformGlueSwigJNI's static callbacks, in module-initialisation order.
enum GlueCallback {
  kNetworkPerformRequest,
  kImagePerformImageRequest0,
  kImagePerformImageRequest1,
  kImageCancelImageRequest,
  kTextPerformTextRequest,
  kTextSetTextFont,
  kSchedulingScheduleTask,
  // The Android services have callbacks of their own even for operations they share with the plain
  // services, so these indices cannot be swapped for the kImage and kText ones.
  kAndroidImagePerformImageRequest0,
  kAndroidImagePerformImageRequest1,
  kAndroidImageCancelImageRequest,
  kAndroidImagePerformDecodeRequest,
  kAndroidImageUploadImage,
  kAndroidTextPerformTextRequest,
  kAndroidTextSetTextFont,
  kAndroidTextUploadImage,
};
// The values run from 0 to 14, so the table must hold 15 callbacks. This catches an added or
// removed entry but not two entries in the wrong order, which would call the wrong Java method.
static_assert(kAndroidTextUploadImage + 1 == kPlatformGlueCallbacks);

UpcallTarget Glue(GlueCallback callback) {
  const PlatformGlueModule& module = GetPlatformGlueModule();
  // Pairs the class with the method id, since a static JNI call needs both.
  return {module.module_class, module.callbacks[callback]};
}

// Java receives a bare number, so constness is lost on the way and nothing stops Java from
// changing the object through its wrapper.
jlong Address(const void* object) { return AddressOf(const_cast<void*>(object)); }

// The upcalls below pass their arguments after the Java object; `call` returns the Java result
// (true for void methods, whose result is not used).

// A void callback taking a request or task address, and an int when `n` is given.
void AddressUpcall(Swig::Director* director, int method, const char* pure_text,
                   GlueCallback callback, const void* address, const int* n = nullptr) {
  UpcallTarget t = Glue(callback);
  // Capturing by reference is sound because Upcall runs the lambda before it returns. The false is
  // only the failure value the template needs, and it is dropped here.
  director->Upcall(method, pure_text, t, false, [&](JNIEnv* env, jobject self) {
    // The test is on the pointer, not on the number, so a priority of 0 is still passed. The JNI
    // call is variadic and unchecked: a callback whose signature has an int must get one, and the
    // others must not.
    if (n == nullptr) {
      env->CallStaticVoidMethod(t.module_class, t.method, self, Address(address));
    } else {
      env->CallStaticVoidMethod(t.module_class, t.method, self, Address(address),
                                static_cast<jint>(*n));
    }
    return true;
  });
}

void SetTextFontUpcall(Swig::Director* director, int method, const char* pure_text,
                       GlueCallback callback, int style, const std::string& font_name) {
  UpcallTarget t = Glue(callback);
  director->Upcall(method, pure_text, t, false, [&](JNIEnv* env, jobject self) {
    jstring font = FromStdString(env, font_name);
    // Without a font string the callback is not called. The local reference to a created string is
    // released with the frame that Upcall pushes.
    if (font == nullptr) return false;
    env->CallStaticVoidMethod(t.module_class, t.method, self, static_cast<jint>(style), font);
    return true;
  });
}

bool UploadImageUpcall(Swig::Director* director, int method, const char* pure_text,
                       GlueCallback callback, int android_image_id) {
  UpcallTarget t = Glue(callback);
  // The result is true only when Java returned true and left no exception pending. A missing
  // override, a lost Java object or an exception gives false, the same as a refused upload.
  return director->Upcall(method, pure_text, t, false, [&](JNIEnv* env, jobject self) {
    return env->CallStaticBooleanMethod(t.module_class, t.method, self,
                                        static_cast<jint>(android_image_id)) != JNI_FALSE;
  });
}

}  // namespace

SwigDirector_NetworkService::SwigDirector_NetworkService(JNIEnv* env)
    : Swig::Director(env, &network_service_class) {}

void SwigDirector_NetworkService::PerformRequest(api::NetworkRequest* request) {
  // The request's address is passed without a copy, so the request has to stay alive for as long
  // as Java uses it.
  AddressUpcall(this, 0, kPureNetworkPerformRequest, kNetworkPerformRequest, request);
}

SwigDirector_ImageService::SwigDirector_ImageService(JNIEnv* env)
    : Swig::Director(env, &image_service_class) {}

void SwigDirector_ImageService::PerformImageRequest(api::ImageRequest* request) {
  AddressUpcall(this, 0, kPureImagePerformImageRequest, kImagePerformImageRequest0, request);
}

void SwigDirector_ImageService::PerformImageRequest(api::ImageRequest* request, int priority) {
  // Pointing at the by-value parameter is fine because the upcall is over before this method
  // returns.
  AddressUpcall(this, 1, kPureImagePerformImageRequest, kImagePerformImageRequest1, request,
                &priority);
}

void SwigDirector_ImageService::CancelImageRequest(api::ImageRequest* request) {
  AddressUpcall(this, 2, kPureImageCancelImageRequest, kImageCancelImageRequest, request);
}

SwigDirector_TextService::SwigDirector_TextService(JNIEnv* env)
    : Swig::Director(env, &text_service_class) {}

void SwigDirector_TextService::PerformTextRequest(api::TextRequest* request) {
  AddressUpcall(this, 0, kPureTextPerformTextRequest, kTextPerformTextRequest, request);
}

void SwigDirector_TextService::SetTextFont(int style, const std::string& font_name) {
  SetTextFontUpcall(this, 1, kPureTextSetTextFont, kTextSetTextFont, style, font_name);
}

SwigDirector_SchedulingService::SwigDirector_SchedulingService(JNIEnv* env)
    : Swig::Director(env, &scheduling_service_class) {}

void SwigDirector_SchedulingService::ScheduleTask(api::Task* task, int n) {
  // The int is part of this operation's only signature, so its address is passed each time.
  AddressUpcall(this, 0, kPureSchedulingScheduleTask, kSchedulingScheduleTask, task, &n);
}

SwigDirector_AndroidPlatformImageService::SwigDirector_AndroidPlatformImageService(JNIEnv* env)
    : Swig::Director(env, &android_image_service_class) {}

void SwigDirector_AndroidPlatformImageService::PerformImageRequest(api::ImageRequest* request) {
  // The method number 0 equals the one in SwigDirector_ImageService, but it is looked up in this
  // class's own table and leads to a different callback.
  AddressUpcall(this, 0, kPureAndroidPerformImageRequest, kAndroidImagePerformImageRequest0,
                request);
}

void SwigDirector_AndroidPlatformImageService::PerformImageRequest(api::ImageRequest* request,
                                                                   int priority) {
  AddressUpcall(this, 1, kPureAndroidPerformImageRequest, kAndroidImagePerformImageRequest1,
                request, &priority);
}

void SwigDirector_AndroidPlatformImageService::CancelImageRequest(api::ImageRequest* request) {
  AddressUpcall(this, 2, kPureAndroidCancelImageRequest, kAndroidImageCancelImageRequest,
                request);
}

void SwigDirector_AndroidPlatformImageService::PerformDecodeRequest(api::ImageRequest* request,
                                                                    const std::string& bytes) {
  UpcallTarget t = Glue(kAndroidImagePerformDecodeRequest);
  Upcall(3, kPureAndroidPerformDecodeRequest, t, false, [&](JNIEnv* env, jobject self) {
    // The payload goes as a byte array because encoded data may hold any byte value, zeros
    // included, which a Java string conversion could not be relied on to keep.
    jbyteArray data = zud::StdStringToJavaByteArray(env, bytes);
    // A failed allocation ends the upcall before Java sees a request without its data.
    if (data == nullptr) return false;
    env->CallStaticVoidMethod(t.module_class, t.method, self, Address(request), data);
    return true;
  });
}

bool SwigDirector_AndroidPlatformImageService::UploadImage(int androidImageId) {
  return UploadImageUpcall(this, 4, kPureAndroidImageUploadImage, kAndroidImageUploadImage,
                           androidImageId);
}

SwigDirector_AndroidPlatformTextService::SwigDirector_AndroidPlatformTextService(JNIEnv* env)
    : Swig::Director(env, &android_text_service_class) {}

void SwigDirector_AndroidPlatformTextService::PerformTextRequest(api::TextRequest* request) {
  AddressUpcall(this, 0, kPureAndroidPerformTextRequest, kAndroidTextPerformTextRequest,
                request);
}

void SwigDirector_AndroidPlatformTextService::SetTextFont(int style,
                                                          const std::string& font_name) {
  SetTextFontUpcall(this, 1, kPureAndroidSetTextFont, kAndroidTextSetTextFont, style,
                    font_name);
}

bool SwigDirector_AndroidPlatformTextService::UploadImage(int androidImageId) {
  return UploadImageUpcall(this, 2, kPureAndroidTextUploadImage, kAndroidTextUploadImage,
                           androidImageId);
}

SwigDirector_Callback::SwigDirector_Callback(JNIEnv* env)
    : Swig::Director(env, &callback_class) {}

void SwigDirector_Callback::OnComplete(int status, const api::PhotoId& id,
                                       const geo_photo_service::PhotoMetadata* metadata) {
  const ApiModule& module = GetApiModule();
  // The callback belongs to ApiSwigJNI, so its target comes from the API module and not from Glue.
  UpcallTarget t{module.module_class, module.on_complete};
  // The null text marks onComplete as optional: a Java object that does not override it gets no
  // call and no error.
  Upcall(0, nullptr, t, false, [&](JNIEnv* env, jobject self) {
    jbyteArray bytes = nullptr;
    // Null metadata is a valid result and reaches Java as a null array. A failed conversion also
    // yields null, so it has to stop here or it would look like missing metadata.
    if (metadata != nullptr) {
      bytes = FromMessage(env, *metadata);
      if (bytes == nullptr) return false;
    }
    // Java gets the address of the caller's own id, not a copy. It must not delete it, and to keep
    // the id after the call it needs a copy, such as new_PhotoId__SWIG_1 makes.
    env->CallStaticVoidMethod(t.module_class, t.method, self, static_cast<jint>(status),
                              Address(&id), bytes);
    return true;
  });
}

SwigDirector_Image::SwigDirector_Image(JNIEnv* env, const char* data, int width, int height,
                                       GLenum format, GLenum type)
    : api::Image(data, data == nullptr ? 0 : std::strlen(data), width, height, format, type),
      Swig::Director(env, &image_class) {}

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render

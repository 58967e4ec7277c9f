// Natives of ApiSwigJNI for PhotoId.
#include <jni.h>

#include <string>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/jni/swig_runtime.h"
#include "proto/photo/metadataservice.pb.h"

namespace {

using geo_imagery_viewer_lib_render::api::PhotoId;
namespace j = geo_imagery_viewer_lib_render::jni;

}  // namespace

// The macro pastes the class prefix onto a method name. JNI writes an underscore in a Java name as
// _1, so new_1PhotoId_1_1SWIG_10 binds to the Java method new_PhotoId__SWIG_0.
#define ZUD_API(name) Java_com_vexora_geo_imagery_viewer_jni_ApiSwigJNI_##name

extern "C" {

JNIEXPORT jlong JNICALL ZUD_API(new_1PhotoId_1_1SWIG_10)(JNIEnv*, jclass) {
  // The new object belongs to the Java caller, which holds only its address. It lives until that
  // address is passed to delete_PhotoId, which must happen once at most.
  return j::AddressOf(new PhotoId());
}

JNIEXPORT jlong JNICALL ZUD_API(new_1PhotoId_1_1SWIG_11)(JNIEnv* env, jclass, jlong other,
                                                         jobject) {
  const PhotoId* source = j::RequireObject<const PhotoId>(env, other, j::kNullPhotoId);
  // A failed null check gives address 0, and nothing has been allocated by then.
  if (source == nullptr) return 0;
  return j::AddressOf(new PhotoId(*source));
}

JNIEXPORT void JNICALL ZUD_API(delete_1PhotoId)(JNIEnv*, jclass, jlong address) {
  delete j::ObjectAt<PhotoId>(address);
}

JNIEXPORT jlong JNICALL ZUD_API(PhotoId_1fromImageKey)(JNIEnv* env, jclass, jbyteArray key) {
  geo_photo_service::ImageKey message;
  bool present = false;
  if (!j::ToMessage(env, key, &message, &present, j::kUnparsableImageKey)) return 0;
  // A null array reaches FromImageKey as a null pointer, not as an empty message, so the factory
  // can tell an absent key from a key without fields.
  return j::AddressOf(new PhotoId(PhotoId::FromImageKey(present ? &message : nullptr)));
}

JNIEXPORT jlong JNICALL ZUD_API(PhotoId_1fromQuenbyPanoId)(JNIEnv* env, jclass, jstring pano_id) {
  std::string id;
  // The string is converted before the allocation, so a failure returns 0 with nothing to free.
  if (!j::ToStdString(env, pano_id, &id)) return 0;
  return j::AddressOf(new PhotoId(PhotoId::FromQuenbyPanoId(id)));
}

JNIEXPORT jstring JNICALL ZUD_API(PhotoId_1getId)(JNIEnv* env, jclass, jlong self, jobject) {
  const PhotoId* id = j::RequireReceiver<const PhotoId>(env, self, "PhotoId");
  if (id == nullptr) return nullptr;
  return j::FromStdString(env, id->GetId());
}

JNIEXPORT jbyteArray JNICALL ZUD_API(PhotoId_1getImageKey)(JNIEnv* env, jclass, jlong self,
                                                           jobject) {
  const PhotoId* id = j::RequireReceiver<const PhotoId>(env, self, "PhotoId");
  if (id == nullptr) return nullptr;
  return j::FromMessage(env, id->GetImageKey());
}

JNIEXPORT jboolean JNICALL ZUD_API(PhotoId_1isEmpty)(JNIEnv* env, jclass, jlong self, jobject) {
  const PhotoId* id = j::RequireReceiver<const PhotoId>(env, self, "PhotoId");
  // False is also the answer for an unusable receiver, so by itself it does not prove that the id
  // has content.
  if (id == nullptr) return JNI_FALSE;
  return id->IsEmpty() ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"

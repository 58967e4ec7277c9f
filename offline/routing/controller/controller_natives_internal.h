// The natives that OfflineRoutingControllerImpl and OfflineReroutingController share, as
// templates over the controller class behind the handle (the handle is the address of that
// class's object; the natives convert it to the base or interface they call).
//
// Every native here checks its handle first: 0 is reported through NotifyNotInitialized and
// the native returns its default value without reading its arguments. Failures are raised
// as the registered Java exception and the native returns its default (null, false, nothing).
// Runs on the calling Java thread; the controller takes its own lock.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_CONTROLLER_NATIVES_INTERNAL_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_CONTROLLER_NATIVES_INTERNAL_H_

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jni/marshal.h"
#include "jni/message/message_marshal.h"
#include "jni/registration.h"
#include "jni/status_exception.h"
#include "offline/routing/controller/routing_controller.h"
#include "offline/routing/controller/routing_controller_base.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/zud_directions.pb.h"
#include "proto/client/zud_offline_parameters.pb.h"

namespace zud {
namespace controller_natives {

template <typename C>
RoutingControllerBase* Base(jlong handle) {
  return FromHandle<C>(handle);
}

// Serializes an owned message result; null for a failure (raised) or no message.
template <typename M>
jbyteArray OwnedMessageToJava(JNIEnv* env, StatusOr<std::unique_ptr<M>> result) {
  if (!result.ok()) {
    ThrowStatusOrException(env, result);
    return nullptr;
  }
  if (result.value() == nullptr) return nullptr;
  return ProtoToJavaByteArray(env, *result.value());
}

// The response a directions or reroute native hands to its controller: its directions' route
// status is 4 (no route) until the engine writes a route.
inline void PrepareResponse(zud::directions::VelkinDirectionsResponseProto* response) {
  response->mutable_directions_response()->mutable_directions()->set_status(
      static_cast<lumo_velkin::directions::DirectionsStatus>(4));
}

template <typename C>
jboolean NativePerformExpensiveInitialization(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return JNI_FALSE;
  bool empty = false;
  if (ThrowStatusAsJavaException(env, Base<C>(handle)->PerformExpensiveInitialization(&empty))) {
    return JNI_FALSE;
  }
  return empty ? JNI_TRUE : JNI_FALSE;
}

template <typename C>
void NativeBeginRoadGraphTileWork(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Base<C>(handle)->BeginRoadGraphTileWork());
}

template <typename C>
void NativeEndRoadGraphTileWork(JNIEnv* env, jobject self, jlong handle) {
  if (ReportIfZeroHandle(env, self, handle)) return;
  ThrowStatusAsJavaException(env, Base<C>(handle)->EndRoadGraphTileWork());
}

template <typename C>
jintArray NativeGetAvailableVersionsForSnaptile(JNIEnv* env, jobject self, jlong handle, jint x,
                                                jint y) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  std::vector<int32_t> versions;
  if (ThrowStatusAsJavaException(
          env, Base<C>(handle)->GetAvailableVersionsForSnaptile(x, y, &versions))) {
    return nullptr;
  }
  jintArray array = env->NewIntArray(static_cast<jsize>(versions.size()));
  if (array == nullptr) return nullptr;
  env->SetIntArrayRegion(array, 0, static_cast<jsize>(versions.size()),
                         reinterpret_cast<const jint*>(versions.data()));
  return array;
}

template <typename C>
jbyteArray NativeGetSnaptile(JNIEnv* env, jobject self, jlong handle, jint x, jint y,
                             jint version) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return OwnedMessageToJava(env, Base<C>(handle)->GetSnaptile(x, y, version));
}

template <typename C>
jbyteArray NativeGetLocalizedSnaptile(JNIEnv* env, jobject self, jlong handle, jstring language,
                                      jstring region, jint x, jint y, jint version) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return OwnedMessageToJava(
      env, Base<C>(handle)->GetLocalizedSnaptile(JavaStringToStdString(env, language),
                                                 JavaStringToStdString(env, region), x, y,
                                                 version));
}

template <typename C>
jbyteArray NativeGetSnaptileMetadata(JNIEnv* env, jobject self, jlong handle, jint version) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  return OwnedMessageToJava(env, Base<C>(handle)->GetSnaptileMetadata(version));
}

// Each controller class carries its reroute interface at its own place in the object.
template <typename C>
jbyteArray NativeGetReroute(JNIEnv* env, jobject self, jlong handle, jbyteArray context_bytes,
                            jbyteArray parameters_bytes, jbyteArray request_bytes,
                            jbyteArray current_bytes, jint trip_index) {
  if (ReportIfZeroHandle(env, self, handle)) return nullptr;
  RerouteInterface* reroute = FromHandle<C>(handle);
  zud::directions::VelkinDirectionsResponseProto response;
  PrepareResponse(&response);
  lumo_zud_offline::common::RequestContext context;
  zud::OfflineReroutingParametersProto parameters;
  zud::directions::VelkinDirectionsRequestProto request;
  zud::directions::VelkinDirectionsResponseProto current;
  if (!JavaBytesToProto(env, context_bytes, &context) ||
      !JavaBytesToProto(env, parameters_bytes, &parameters) ||
      !JavaBytesToProto(env, request_bytes, &request) ||
      !JavaBytesToProto(env, current_bytes, &current)) {
    ThrowStatusAsJavaException(env, Status(kCodeFailure, 0));
    return nullptr;
  }
  if (ThrowStatusAsJavaException(env, reroute->GetReroute(context, parameters, request, current,
                                                          trip_index, &response, nullptr))) {
    return nullptr;
  }
  return ProtoToJavaByteArray(env, response);
}

}  // namespace controller_natives
}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_CONTROLLER_NATIVES_INTERNAL_H_

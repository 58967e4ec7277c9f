// Natives of com.vexora.android.apps.zud.map.internal.vector.gl.NativeVertexDataBuilder: one
// VertexDataBuilder per handle, copied out into the renderer's direct buffers.
//
// nativeFinalize ignores a zero handle; every other handle native reports it through
// onNotInitialized and returns its default. The format check and the two direct-buffer checks
// are fatal, as the renderer relies on them to catch its own mistakes.
#include <jni.h>

#include "base/logging.h"
#include "jni/registration.h"
#include "map/geometry/vertex_data_builder.h"

namespace zud {
namespace {

ClassSlot vertex_data_builder_class;

// Does not check for zero, so the natives test the handle before coming here.
VertexDataBuilder* BuilderOf(jlong handle) { return FromHandle<VertexDataBuilder>(handle); }

// The Java side owns the builder through the returned handle and has to give it back through
// nativeFinalize.
jlong NativeInit(JNIEnv*, jclass) { return ToHandle(new VertexDataBuilder()); }

void NativeFinalize(JNIEnv*, jclass, jlong handle) {
  // The handle is dead afterwards and must not be passed to any native again.
  if (handle != 0) delete BuilderOf(handle);
}

void NativeSetup(JNIEnv* env, jclass clazz, jlong handle, jint format, jint zoom) {
  // Comes before the format check, so a zero handle is reported rather than ending the process,
  // even with a bad format.
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  // Masking changes a format only if it has an unsupported bit: 0x46 becomes 0x42 and is refused.
  // Formats 0 and 0x40 pass here and are stopped by the size check in Setup.
  if (format != (format & VertexDataBuilder::kSupportedFormat)) {
    LOG(FATAL) << "Check failed: format == format & SUPPORTED_FORMAT ";
  }
  BuilderOf(handle)->Setup(format, zoom);
}

void NativeClear(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  BuilderOf(handle)->Clear();
}

void NativeBuild(JNIEnv* env, jclass clazz, jlong handle, jobject vertices, jobject indices) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  // JNI returns null for a buffer that is not direct, so the one check below covers both that and
  // a null reference. The vertex buffer is required, the index buffer optional.
  void* vertex_buffer_ptr = vertices != nullptr ? env->GetDirectBufferAddress(vertices) : nullptr;
  CHECK(vertex_buffer_ptr);
  const jlong vertex_capacity = env->GetDirectBufferCapacity(vertices);
  // Staying null tells CopyOut to leave out the indices.
  uint8_t* index_bytes = nullptr;
  jlong index_capacity = 0;
  if (indices != nullptr) {
    void* index_buffer_ptr = env->GetDirectBufferAddress(indices);
    CHECK(index_buffer_ptr);
    index_bytes = static_cast<uint8_t*>(index_buffer_ptr);
    index_capacity = env->GetDirectBufferCapacity(indices);
  }
  // JNI reports an unavailable capacity as -1, which would turn into a huge size_t if cast
  // directly; it becomes 0 and nothing is copied. The byte count returned by CopyOut is not passed
  // on to Java.
  BuilderOf(handle)->CopyOut(static_cast<uint8_t*>(vertex_buffer_ptr),
                             vertex_capacity > 0 ? static_cast<size_t>(vertex_capacity) : 0,
                             index_bytes,
                             index_capacity > 0 ? static_cast<size_t>(index_capacity) : 0);
}

void NativeSetCoordScale(JNIEnv* env, jclass clazz, jlong handle, jfloat scale) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  // Setup overwrites both scales, so a value set here lasts only if it is set after nativeSetup.
  BuilderOf(handle)->set_coord_scale(scale);
}

void NativeSetTextureCoordScale(JNIEnv* env, jclass clazz, jlong handle, jfloat scale) {
  if (ReportIfZeroHandle(env, clazz, handle)) return;
  BuilderOf(handle)->set_texture_coord_scale(scale);
}

jint NativeGetVertexSize(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return 0;
  return BuilderOf(handle)->vertex_size();
}

jint NativeGetVertexCount(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return 0;
  return BuilderOf(handle)->vertex_count();
}

jint NativeGetIndexCount(JNIEnv* env, jclass clazz, jlong handle) {
  if (ReportIfZeroHandle(env, clazz, handle)) return 0;
  // Counts single indices, three per triangle; the index buffer needs two bytes for each.
  return BuilderOf(handle)->index_count();
}

// Each signature has to match the function's parameters after the environment and the class:
// (JII)V is handle, format and zoom.
const JNINativeMethod kVertexDataBuilderMethods[] = {
    ZUD_JNI_METHOD("nativeInit", "()J", NativeInit),
    ZUD_JNI_METHOD("nativeFinalize", "(J)V", NativeFinalize),
    ZUD_JNI_METHOD("nativeSetup", "(JII)V", NativeSetup),
    ZUD_JNI_METHOD("nativeClear", "(J)V", NativeClear),
    ZUD_JNI_METHOD("nativeBuild", "(JLjava/nio/ByteBuffer;Ljava/nio/ByteBuffer;)V", NativeBuild),
    ZUD_JNI_METHOD("nativeSetCoordScale", "(JF)V", NativeSetCoordScale),
    ZUD_JNI_METHOD("nativeSetTextureCoordScale", "(JF)V", NativeSetTextureCoordScale),
    ZUD_JNI_METHOD("nativeGetVertexSize", "(J)I", NativeGetVertexSize),
    ZUD_JNI_METHOD("nativeGetVertexCount", "(J)I", NativeGetVertexCount),
    ZUD_JNI_METHOD("nativeGetIndexCount", "(J)I", NativeGetIndexCount),
};

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_map_internal_vector_gl_NativeVertexDataBuilder_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  // The other natives have internal linkage and are reached through this table, so the class has
  // to call nativeInitClass before using them.
  return zud::RegisterClassNatives(env, clazz, &zud::vertex_data_builder_class,
                                   zud::kVertexDataBuilderMethods);
}

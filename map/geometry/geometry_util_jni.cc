// Natives of com.vexora.android.apps.zud.map.internal.vector.gl.GeometryUtil: extruded roads
// and polylines, polygons and edges written into the VertexDataBuilder of a handle, and the
// client vector tile natives, which answer that there is no tile.
//
// Java arrays are read through their pinned elements and released without copying back. Every
// argument is checked before anything is appended: a bad call writes nothing, returns 0 where
// it returns an int, and raises IndexOutOfBoundsException. The road natives return 0 for null
// points or a zero builder; nativeAddPolygon and nativeAddIndexedPolygon skip a zero builder;
// the other writers report a zero builder through onNotInitialized.
#include <jni.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "jni/registration.h"
#include "jni/scoped_local_ref.h"
#include "jni/status_exception.h"
#include "map/geometry/extruded_polyline.h"
#include "map/geometry/extruded_roads.h"
#include "map/geometry/polygons.h"
#include "map/geometry/vertex_data_builder.h"

namespace zud {
namespace {

ClassSlot geometry_util_class;

// The overloads are chosen by the Java array type, so PinnedArray can be written once for ints,
// floats and bytes.
jint* GetElements(JNIEnv* env, jintArray array) { return env->GetIntArrayElements(array, nullptr); }
jfloat* GetElements(JNIEnv* env, jfloatArray array) {
  return env->GetFloatArrayElements(array, nullptr);
}
jbyte* GetElements(JNIEnv* env, jbyteArray array) {
  return env->GetByteArrayElements(array, nullptr);
}
// JNI_ABORT frees the elements without writing them back. That loses nothing, as PinnedArray hands
// them out as const only.
void ReleaseElements(JNIEnv* env, jintArray array, jint* elements) {
  env->ReleaseIntArrayElements(array, elements, JNI_ABORT);
}
void ReleaseElements(JNIEnv* env, jfloatArray array, jfloat* elements) {
  env->ReleaseFloatArrayElements(array, elements, JNI_ABORT);
}
void ReleaseElements(JNIEnv* env, jbyteArray array, jbyte* elements) {
  env->ReleaseByteArrayElements(array, elements, JNI_ABORT);
}

// The elements of one Java array for the length of a call, released without copy-back. A null
// array reads as empty.
template <typename Array, typename Element>
class PinnedArray {
 public:
  // When the elements can't be obtained, the length stays 0 as well, so span() never joins a null
  // pointer to a real length. The destructor then has nothing to release.
  PinnedArray(JNIEnv* env, Array array) : env_(env), array_(array) {
    if (array == nullptr) return;
    elements_ = GetElements(env, array);
    if (elements_ != nullptr) length_ = static_cast<size_t>(env->GetArrayLength(array));
  }
  ~PinnedArray() {
    if (elements_ != nullptr) ReleaseElements(env_, array_, elements_);
  }
  // A copy would release the same elements a second time.
  PinnedArray(const PinnedArray&) = delete;
  PinnedArray& operator=(const PinnedArray&) = delete;

  // Looks at the Java reference, not at the elements, so a caller can tell a null array from an
  // empty one; span() is empty for both.
  bool is_null() const { return array_ == nullptr; }
  // Points into the pinned elements, so it must not be used after this object is gone.
  std::span<const Element> span() const { return {elements_, length_}; }

 private:
  JNIEnv* env_;
  Array array_;
  Element* elements_ = nullptr;
  size_t length_ = 0;
};

using PinnedInts = PinnedArray<jintArray, jint>;
using PinnedFloats = PinnedArray<jfloatArray, jfloat>;

// jint is a signed 32-bit integer, so the cast changes the type only and copies nothing. The
// result lives as long as `pinned`.
std::span<const int32_t> Ints(const PinnedInts& pinned) {
  return {reinterpret_cast<const int32_t*>(pinned.span().data()), pinned.span().size()};
}

// Makes no check of its own. The natives that dereference the result first return on a zero handle
// through ReportIfZeroHandle; the others pass the pointer on.
VertexDataBuilder* BuilderOf(jlong handle) { return FromHandle<VertexDataBuilder>(handle); }

// Raises the exception of a rejected call; true when `status` is an error.
bool RejectIfError(JNIEnv* env, const Status& status) {
  if (status.ok()) return false;
  JavaThrowExceptionByCode(env, kJavaIndexOutOfBoundsException, status.error().c_str());
  return true;
}

// The first four widths, packed; false (exception raised) when there are fewer.
bool ReadWidths(JNIEnv* env, jfloatArray widths, RoadVertexParams* params) {
  // The null test comes first because GetArrayLength needs a real array.
  if (widths == nullptr || env->GetArrayLength(widths) < 4) {
    JavaThrowExceptionByCode(env, kJavaIndexOutOfBoundsException, "fewer than four road widths");
    return false;
  }
  std::array<float, 4> values;
  // Copies the values out, so there is nothing to release afterwards. Longer arrays are fine: the
  // rest is not read.
  env->GetFloatArrayRegion(widths, 0, 4, values.data());
  PackRoadWidths(values, params);
  return true;
}

// The road natives without and with widths; `params` carries the widths when they apply.
jint AddRoads(JNIEnv* env, jint mode, jintArray points, jintArray breaks, jint origin_x,
              jint origin_y, jfloat offset, jint start_cap, jint end_cap, jint attribute16,
              jint attribute8, jboolean pivot_twice, jlong builder, RoadVertexParams params) {
  // The casts keep the low bits only: 0x1beef becomes 0xbeef, and an attribute8 of -1 becomes
  // 0xff.
  params.attribute16 = static_cast<uint16_t>(attribute16);
  params.attribute8 = static_cast<uint8_t>(attribute8);
  // Mode 1 is the float layout and every other value the packed one. The copy natives make the
  // same test, and roads must be copied in the mode they were added in, because the two records
  // differ in length.
  params.packed = mode != 1;
  params.builder = BuilderOf(builder);
  RoadStyle style;
  style.origin_x = origin_x;
  style.origin_y = origin_y;
  style.offset = offset;
  style.start_cap = start_cap;
  style.end_cap = end_cap;
  style.pivot_twice = pivot_twice == JNI_TRUE;
  const PinnedInts pinned_points(env, points);
  // A null `breaks` reads as empty, which makes all the points one road.
  const PinnedInts pinned_breaks(env, breaks);
  StatusOr<int32_t> roads =
      AddExtrudedRoads(Ints(pinned_points), Ints(pinned_breaks), style, params);
  // The arrays are still pinned when the exception is raised. Their destructors release them on
  // return, which JNI allows while an exception is pending.
  if (!roads.ok()) {
    RejectIfError(env, std::move(roads).status());
    return 0;
  }
  return roads.value();
}

jint NativeAddExtrudedRoads(JNIEnv* env, jclass, jint /*unused*/, jint mode, jintArray points,
                            jintArray breaks, jint origin_x, jint origin_y, jfloat offset,
                            jint start_cap, jint end_cap, jint attribute16, jint attribute8,
                            jboolean pivot_twice, jlong builder) {
  if (points == nullptr || builder == 0) return 0;
  return AddRoads(env, mode, points, breaks, origin_x, origin_y, offset, start_cap, end_cap,
                  attribute16, attribute8, pivot_twice, builder, RoadVertexParams());
}

jint NativeAddExtrudedRoadsWithWidths(JNIEnv* env, jclass, jint /*unused*/, jint mode,
                                      jintArray points, jintArray breaks, jint origin_x,
                                      jint origin_y, jfloat offset, jint start_cap, jint end_cap,
                                      jint attribute16, jint attribute8, jfloatArray widths,
                                      jboolean pivot_twice, jlong builder) {
  // Comes before the widths are read, so a call with null points or a zero builder returns 0
  // quietly even if its widths are too short.
  if (points == nullptr || builder == 0) return 0;
  RoadVertexParams params;
  // The exception is already pending here, and nothing has been appended.
  if (!ReadWidths(env, widths, &params)) return 0;
  return AddRoads(env, mode, points, breaks, origin_x, origin_y, offset, start_cap, end_cap,
                  attribute16, attribute8, pivot_twice, builder, params);
}

void NativeCopyExtrudedRoads(JNIEnv* env, jclass clazz, jint /*unused*/, jint mode,
                             jint first_road, jint road_count, jint attribute8, jlong builder) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  // The road range is checked against the roads in the builder. A range outside it, or a layout
  // whose records don't fit the builder's vertices, comes back as an error and becomes the
  // exception.
  RejectIfError(env, CopyExtrudedRoads(*BuilderOf(builder), mode != 1, first_road, road_count,
                                       static_cast<uint8_t>(attribute8), nullptr));
}

void NativeCopyExtrudedRoadsWithWidths(JNIEnv* env, jclass clazz, jint /*unused*/, jint mode,
                                       jint first_road, jint road_count, jint attribute8,
                                       jfloatArray widths, jlong builder) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  RoadVertexParams params;
  // Widths are read before the copy starts, so an array that is too short leaves the builder as it
  // was.
  if (!ReadWidths(env, widths, &params)) return;
  RejectIfError(env, CopyExtrudedRoads(*BuilderOf(builder), mode != 1, first_road, road_count,
                                       static_cast<uint8_t>(attribute8), &params));
}

void NativeAddExtrudedPolyline(JNIEnv* env, jclass clazz, jintArray points, jint point_count,
                               jfloat half_width, jint origin_x, jint origin_y,
                               jfloat texture_scale, jfloat texture_constant,
                               jboolean use_distance, jlong builder) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  const PinnedInts pinned(env, points);
  PolylineStyle style;
  style.half_width = half_width;
  style.origin_x = origin_x;
  style.origin_y = origin_y;
  style.texture_scale = texture_scale;
  style.texture_constant = texture_constant;
  style.use_distance = use_distance == JNI_TRUE;
  // point_count is in points while the array holds two values for each. A count greater than the
  // array can supply is refused instead of being cut down.
  RejectIfError(env, AddExtrudedPolyline(*BuilderOf(builder), Ints(pinned), point_count, style));
}

void NativeAddIndexedPolygon(JNIEnv* env, jclass, jintArray points, jintArray indices,
                             jint origin_x, jint origin_y, jboolean reverse, jint color,
                             jint second_color, jlong builder, jlong second_builder) {
  // There is no ReportIfZeroHandle here: both handles go on as pointers, and a zero `builder` is
  // skipped without a report to Java.
  const PinnedInts pinned_points(env, points);
  const PinnedInts pinned_indices(env, indices);
  // The input holds spans, not copies, so both pinned arrays are declared before it and stay alive
  // until the call is over.
  const TriangleInput input = {Ints(pinned_points), Ints(pinned_indices), origin_x, origin_y,
                               reverse == JNI_TRUE};
  // Colours arrive as signed ints, and the casts keep all 32 bits: -1 becomes 0xffffffff.
  RejectIfError(env, AddIndexedPolygon(input, static_cast<uint32_t>(color),
                                       static_cast<uint32_t>(second_color), BuilderOf(builder),
                                       BuilderOf(second_builder)));
}

void NativeAddPolygon(JNIEnv* env, jclass, jintArray points, jintArray indices, jint origin_x,
                      jint origin_y, jboolean reverse, jbyte attribute8, jlong builder,
                      jlong second_builder) {
  const PinnedInts pinned_points(env, points);
  const PinnedInts pinned_indices(env, indices);
  const TriangleInput input = {Ints(pinned_points), Ints(pinned_indices), origin_x, origin_y,
                               reverse == JNI_TRUE};
  // A Java byte is signed, so the cast maps -1 to 255 and -128 to 128.
  RejectIfError(env, AddPolygon(input, static_cast<uint8_t>(attribute8), BuilderOf(builder),
                                BuilderOf(second_builder)));
}

// The unnamed parameters have to stay, since the list must match the signature string registered
// for this method in kGeometryUtilMethods.
void NativeAddAreaPolygon(JNIEnv* env, jclass clazz, jintArray points, jintArray indices,
                          jbyteArray /*unused*/, jint origin_x, jint origin_y, jboolean reverse,
                          jbyte attribute8, jlong builder, jlong /*unused*/, jlong /*unused*/) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  const PinnedInts pinned_points(env, points);
  const PinnedInts pinned_indices(env, indices);
  const TriangleInput input = {Ints(pinned_points), Ints(pinned_indices), origin_x, origin_y,
                               reverse == JNI_TRUE};
  RejectIfError(env,
                AddAreaPolygon(input, static_cast<uint8_t>(attribute8), *BuilderOf(builder)));
}

void NativeAddAreaPolygonFloat(JNIEnv* env, jclass clazz, jfloatArray points,
                               jfloatArray texture_coords, jintArray indices,
                               jbyteArray /*unused*/, jint /*unused*/, jint /*unused*/,
                               jboolean reverse, jbyte attribute8, jlong builder,
                               jlong /*unused*/, jlong /*unused*/) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  const PinnedFloats pinned_points(env, points);
  const PinnedFloats pinned_texture(env, texture_coords);
  const PinnedInts pinned_indices(env, indices);
  // Keeps a missing texture array apart from an empty one: null leaves the optional without a
  // value, while an array of length 0 gives it an empty span.
  std::optional<std::span<const float>> texture;
  if (!pinned_texture.is_null()) texture = pinned_texture.span();
  RejectIfError(env, AddAreaPolygonFloat(pinned_points.span(), texture, Ints(pinned_indices),
                                         reverse == JNI_TRUE, static_cast<uint8_t>(attribute8),
                                         *BuilderOf(builder)));
}

// Checks every outline against its loop, then writes them one by one with `write`(loop,
// count); each inner array is released before the next is fetched.
template <typename Write>
void AddOutlines(JNIEnv* env, jobjectArray loops, jintArray counts, Write&& write) {
  // Null `counts` reads as empty, so nothing is written and no error is raised.
  const PinnedInts pinned_counts(env, counts);
  const std::span<const int32_t> count_values = Ints(pinned_counts);
  // Null `loops` counts as length 0, so a single count is then enough to be rejected. Loops beyond
  // the number of counts are ignored.
  const jsize loop_count = loops != nullptr ? env->GetArrayLength(loops) : 0;
  if (count_values.size() > static_cast<size_t>(loop_count)) {
    JavaThrowExceptionByCode(env, kJavaIndexOutOfBoundsException, "more counts than loops");
    return;
  }
  // The first pass only checks. If checking and writing shared a loop, a bad third outline would
  // be found after two had been appended.
  for (size_t i = 0; i < count_values.size(); ++i) {
    // The local reference is dropped at the end of each turn. Otherwise a long list of loops would
    // pile up references until the native returns.
    ScopedLocalRef<jintArray> loop(
        env, static_cast<jintArray>(env->GetObjectArrayElement(loops, static_cast<jsize>(i))));
    // A null inner array is checked as an outline with no values, and it is never passed to
    // GetArrayLength.
    const size_t values = loop.get() != nullptr ? env->GetArrayLength(loop.get()) : 0;
    if (RejectIfError(env, CheckOutline(values, count_values[i]))) return;
  }
  for (size_t i = 0; i < count_values.size(); ++i) {
    ScopedLocalRef<jintArray> loop(
        env, static_cast<jintArray>(env->GetObjectArrayElement(loops, static_cast<jsize>(i))));
    // Declared after `loop`, so it is destroyed first: the elements are released while the array
    // reference is still valid.
    const PinnedInts pinned_loop(env, loop.get());
    // Leaves at the first error, because fetching the next loop with an exception pending is not
    // allowed.
    if (RejectIfError(env, write(Ints(pinned_loop), count_values[i]))) return;
  }
}

void NativeAddPolygonEdges(JNIEnv* env, jclass clazz, jobjectArray loops, jintArray counts,
                           jint origin_x, jint origin_y, jint color, jlong builder) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  // Capturing by reference is enough, as AddOutlines runs the lambda before it returns and doesn't
  // keep it.
  AddOutlines(env, loops, counts, [&](std::span<const int32_t> loop, int32_t count) {
    return AddPolygonEdge(loop, count, origin_x, origin_y, static_cast<uint32_t>(color),
                          *BuilderOf(builder));
  });
}

void NativeAddPolyEdges(JNIEnv* env, jclass clazz, jobjectArray loops, jintArray counts,
                        jint origin_x, jint origin_y, jbyte attribute8, jlong builder) {
  if (ReportIfZeroHandle(env, clazz, builder)) return;
  AddOutlines(env, loops, counts, [&](std::span<const int32_t> loop, int32_t count) {
    return AddPolyEdge(loop, count, origin_x, origin_y, static_cast<uint8_t>(attribute8),
                       *BuilderOf(builder));
  });
}

// This system keeps no client vector tiles: the bytes are looked at and released, and there
// is never a tile to free.
jlong NativeLoadClientVectorTile(JNIEnv* env, jclass, jbyteArray bytes, jint, jint) {
  // Accepts null like the other pins, and the elements are released when the function returns.
  const PinnedArray<jbyteArray, jbyte> pinned(env, bytes);
  return 0;
}

jboolean NativeFreeClientVectorTile(JNIEnv*, jclass, jlong) { return JNI_FALSE; }

// Each signature lists the Java parameters without the environment and the class: "(IIIIIJ)V" is
// the unused int, mode, first_road, road_count and attribute8, then the builder as a long. JNI
// stores the functions as untyped pointers, so the compiler can't compare a string with its
// function. When a parameter changes, the Java declaration, the string and the function must
// change together.
const JNINativeMethod kGeometryUtilMethods[] = {
    ZUD_JNI_METHOD("nativeAddExtrudedRoads", "(II[I[IIIFIIIIZJ)I", NativeAddExtrudedRoads),
    ZUD_JNI_METHOD("nativeCopyExtrudedRoads", "(IIIIIJ)V", NativeCopyExtrudedRoads),
    ZUD_JNI_METHOD("nativeCopyExtrudedRoadsWithWidths", "(IIIII[FJ)V", NativeCopyExtrudedRoadsWithWidths),
    ZUD_JNI_METHOD("nativeAddExtrudedRoadsWithWidths", "(II[I[IIIFIIII[FZJ)I", NativeAddExtrudedRoadsWithWidths),
    ZUD_JNI_METHOD("nativeAddExtrudedPolyline", "([IIFIIFFZJ)V", NativeAddExtrudedPolyline),
    ZUD_JNI_METHOD("nativeAddIndexedPolygon", "([I[IIIZIIJJ)V", NativeAddIndexedPolygon),
    ZUD_JNI_METHOD("nativeAddPolygon", "([I[IIIZBJJ)V", NativeAddPolygon),
    ZUD_JNI_METHOD("nativeAddAreaPolygon", "([I[I[BIIZBJJJ)V", NativeAddAreaPolygon),
    ZUD_JNI_METHOD("nativeAddAreaPolygonFloat", "([F[F[I[BIIZBJJJ)V", NativeAddAreaPolygonFloat),
    ZUD_JNI_METHOD("nativeAddPolygonEdges", "([[I[IIIIJ)V", NativeAddPolygonEdges),
    ZUD_JNI_METHOD("nativeAddPolyEdges", "([[I[IIIBJ)V", NativeAddPolyEdges),
    ZUD_JNI_METHOD("nativeLoadClientVectorTile", "([BII)J", NativeLoadClientVectorTile),
    ZUD_JNI_METHOD("nativeFreeClientVectorTile", "(J)Z", NativeFreeClientVectorTile),
};

}  // namespace
}  // namespace zud

// The one native here that the VM finds by its exported name, so the name must follow the Java
// package and class, and extern "C" keeps C++ from altering it. The others are bound through the
// table, so this has to run before they are called.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_map_internal_vector_gl_GeometryUtil_nativeInitClass(
    JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::geometry_util_class,
                                   zud::kGeometryUtilMethods);
}

// Natives of the Java test class zudtests.LoadProbe: what a loaded library cannot report
// itself (the process's threads and open descriptors) and the test queries that the test build
// of the library exports (lib/static_init/static_init.h), found with dlsym.
#include <dirent.h>
#include <dlfcn.h>
#include <jni.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "jni/marshal.h"
#include "jni/scoped_local_ref.h"
#include "lib/static_init/static_init.h"

namespace {

// The numeric entries of a /proc directory, less the descriptor that reading it takes.
std::vector<jint> ProcNumbers(const char* path) {
  std::vector<jint> numbers;
  DIR* dir = opendir(path);
  if (dir == nullptr) return numbers;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const jint n = static_cast<jint>(std::stol(entry->d_name));
    if (n != own || std::string(path) != "/proc/self/fd") numbers.push_back(n);
  }
  closedir(dir);
  return numbers;
}

jintArray ToJavaInts(JNIEnv* env, const std::vector<jint>& values) {
  jintArray array = env->NewIntArray(static_cast<jsize>(values.size()));
  if (array != nullptr) {
    env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  }
  return array;
}

// The already loaded library at `path` (a new reference on it), or null.
void* LoadedLibrary(JNIEnv* env, jstring path) {
  const std::string name = zud::JavaStringToStdString(env, path);
  return dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

extern "C" {

JNIEXPORT jintArray JNICALL Java_zudtests_LoadProbe_threadIds(JNIEnv* env, jclass) {
  return ToJavaInts(env, ProcNumbers("/proc/self/task"));
}

JNIEXPORT jintArray JNICALL Java_zudtests_LoadProbe_openDescriptors(JNIEnv* env, jclass) {
  return ToJavaInts(env, ProcNumbers("/proc/self/fd"));
}

JNIEXPORT jstring JNICALL Java_zudtests_LoadProbe_threadName(JNIEnv* env, jclass, jint tid) {
  std::ifstream comm(std::string("/proc/self/task/") + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return env->NewStringUTF(name.c_str());
}

JNIEXPORT jobjectArray JNICALL Java_zudtests_LoadProbe_staticInitSteps(JNIEnv* env, jclass,
                                                                       jstring path) {
  void* library = LoadedLibrary(env, path);
  if (library == nullptr) return nullptr;
  auto steps = reinterpret_cast<ZudTestingStaticInitStepsFn>(
      dlsym(library, "ZudTestingStaticInitSteps"));
  jobjectArray result = nullptr;
  if (steps != nullptr) {
    size_t count = 0;
    const char* const* names = steps(&count);
    zud::ScopedLocalRef<jclass> string_class(env, env->FindClass("java/lang/String"));
    result = env->NewObjectArray(static_cast<jsize>(count), string_class.get(), nullptr);
    for (size_t i = 0; result != nullptr && i < count; ++i) {
      zud::ScopedLocalRef<jstring> name(env, env->NewStringUTF(names[i]));
      env->SetObjectArrayElement(result, static_cast<jsize>(i), name.get());
    }
  }
  dlclose(library);
  return result;
}

// The folding map's replacement of `code_point`, -1 when it has none, -2 without the query.
JNIEXPORT jlong JNICALL Java_zudtests_LoadProbe_charFold(JNIEnv* env, jclass, jstring path,
                                                         jint code_point) {
  void* library = LoadedLibrary(env, path);
  if (library == nullptr) return -2;
  auto fold = reinterpret_cast<ZudTestingCharFoldFn>(dlsym(library, "ZudTestingCharFold"));
  const jlong result = fold == nullptr ? -2 : fold(static_cast<uint32_t>(code_point));
  dlclose(library);
  return result;
}

// {entries, buckets} of the folding map, or null without the query.
JNIEXPORT jintArray JNICALL Java_zudtests_LoadProbe_charFoldShape(JNIEnv* env, jclass,
                                                                  jstring path) {
  void* library = LoadedLibrary(env, path);
  if (library == nullptr) return nullptr;
  auto shape =
      reinterpret_cast<ZudTestingCharFoldShapeFn>(dlsym(library, "ZudTestingCharFoldShape"));
  jintArray result = nullptr;
  if (shape != nullptr) {
    size_t entries = 0;
    size_t buckets = 0;
    shape(&entries, &buckets);
    result = ToJavaInts(env, {static_cast<jint>(entries), static_cast<jint>(buckets)});
  }
  dlclose(library);
  return result;
}

}  // extern "C"

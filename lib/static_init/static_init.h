// The library's static initialisation (static_init.cc) runs its steps once, on the loading
// thread, before JNI_OnLoad and before any native can be called. It starts no thread, opens no
// file and makes no Java call; the one environment variable read is the regular-expression
// engine's RUNNING_ON_VALGRIND, asked by its first compile (the no-break space pattern). The
// objects its steps create are destroyed at process exit in the reverse order of their creation
// (message default instances excepted: they live until the process ends).
//
// The queries below let tests see what ran. They are part of every build of the library but
// exported only by the test build of the shared library (testing_exports.map); tests reach them
// with dlsym.
#ifndef ZUD_LIB_STATIC_INIT_STATIC_INIT_H_
#define ZUD_LIB_STATIC_INIT_STATIC_INIT_H_

#include <cstddef>
#include <cstdint>

extern "C" {

// The names of the steps that have run, in the order they ran; their number in *count.
__attribute__((visibility("default"))) const char* const* ZudTestingStaticInitSteps(
    size_t* count);
using ZudTestingStaticInitStepsFn = const char* const* (*)(size_t* count);

// The folding map's replacement of `code_point`, or -1 when the map leaves it alone.
__attribute__((visibility("default"))) int64_t ZudTestingCharFold(uint32_t code_point);
using ZudTestingCharFoldFn = int64_t (*)(uint32_t code_point);

// The folding map's entry and bucket counts.
__attribute__((visibility("default"))) void ZudTestingCharFoldShape(size_t* entries,
                                                                    size_t* buckets);
using ZudTestingCharFoldShapeFn = void (*)(size_t* entries, size_t* buckets);

// The cryptography capability word as the load's probe left it (the processor's instruction
// paths that the library takes).
__attribute__((visibility("default"))) uint32_t ZudTestingCryptoCaps();
using ZudTestingCryptoCapsFn = uint32_t (*)();

}  // extern "C"

#endif  // ZUD_LIB_STATIC_INIT_STATIC_INIT_H_

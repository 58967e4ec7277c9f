# The partial build of ZUD_ARCH_LEG (scripts/test's build/tsan): only the directories whose code
# has architecture-specific paths are built with their tests; the directories they depend on
# are built without tests. (The AArch64 leg, scripts/test-aarch64, builds the whole project.)
set(ZUD_NATIVE_TESTS OFF)
add_subdirectory(platform/android)
add_subdirectory(testing)
add_subdirectory(base)
add_subdirectory(util)
add_subdirectory(serialization)
add_subdirectory(proto/engine)

set(ZUD_NATIVE_TESTS ON)
add_subdirectory(crypto)
add_subdirectory(gemm)
add_subdirectory(learning/wharle)

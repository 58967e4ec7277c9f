# The AArch64 test leg (scripts/test, build/aarch64): only the directories whose code has
# architecture-specific paths are built with their tests; the directories they depend on are
# built without tests.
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

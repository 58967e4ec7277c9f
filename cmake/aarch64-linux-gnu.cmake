# Cross-compiling for AArch64 Linux with Debian's g++-aarch64-linux-gnu. The arm64 libraries
# that the library and its tests link are Debian's multiarch packages (scripts/setup), installed
# beside the host's in /usr/lib/aarch64-linux-gnu with their loader in /lib, so the root is the
# emulator's sysroot: under `qemu-aarch64 -L /` the programs load the arm64 loader, C library
# and dependencies of one release. The cross compiler's own copy of the C library
# (/usr/aarch64-linux-gnu) serves only the link: run with it as sysroot, its loader would pick
# up the multiarch C library of another release through the shared library cache.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
# The arm64 JDK whose JVM runs the Java tests under the emulator (javac stays the host's).
set(ZUD_TARGET_JAVA_HOME /usr/lib/jvm/java-17-openjdk-arm64)

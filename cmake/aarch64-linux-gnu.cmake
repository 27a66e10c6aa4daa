# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The libraries are Debian's arm64 packages, installed
# beside the machine's own (dpkg --add-architecture arm64), in
# /usr/lib/aarch64-linux-gnu, where the compiler and CMake look through the
# multiarch library folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TOOLCHAIN_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++)
set(CMAKE_AR /usr/bin/${TOOLCHAIN_PREFIX}-gcc-ar)
set(CMAKE_RANLIB /usr/bin/${TOOLCHAIN_PREFIX}-gcc-ranlib)
set(CMAKE_LIBRARY_ARCHITECTURE ${TOOLCHAIN_PREFIX})

# pkg-config, where a project uses it, reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOOLCHAIN_PREFIX}/pkgconfig:/usr/share/pkgconfig)

# Test programs run under qemu's user-mode emulation, also for GoogleTest's
# discovery of tests. IMGB64_QEMU_CPU names the processor it emulates: "max"
# has every extension qemu knows, SVE2 included.
set(IMGB64_QEMU_CPU max CACHE STRING "The processor that qemu-aarch64-static emulates for the tests")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES IMGB64_QEMU_CPU)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -cpu ${IMGB64_QEMU_CPU})

# Cross-compiling to WebAssembly for Node.js with Debian's emscripten (3.1.6):
# Emscripten's own toolchain file, for a program that runs from the command line
# under Node with threads, the real file system and the whole 32-bit address
# space. The image libraries come from IMGB64_STATIC_PREFIX
# (scripts/build-static-libraries.sh wasm32-emscripten), which is a find root
# beside Emscripten's sysroot, since the toolchain finds libraries and headers
# in its roots only.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES IMGB64_STATIC_PREFIX)
if(IMGB64_STATIC_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${IMGB64_STATIC_PREFIX})
endif()

# Every object is compiled with -pthread, ours and the libraries' alike
# (scripts/build-static-libraries.sh gives them the same flags through
# EMCC_CFLAGS): memory shared between threads needs atomics and bulk memory in
# every object that is linked. -msimd128 lets the compiler vectorize loops; it
# keeps the bytes the same, since WebAssembly has no fused multiply-add and
# the compiler reorders no floating-point sums unless asked.
set(CMAKE_C_FLAGS_INIT "-pthread -msimd128")
set(CMAKE_CXX_FLAGS_INIT "-pthread -msimd128 -fexceptions")

# The executable runs under Node.js (or in one of its worker threads):
# - its module is compiled before main starts, and main runs in a thread of
#   its own (PROXY_TO_PTHREAD), so that Node's main thread stays free to start
#   the workers that the run asks for; without it a run that starts more threads
#   than the pool holds waits for ever;
# - the files are the machine's own (NODERAWFS), with paths as the user wrote
#   them, relative to the working folder;
# - the memory is 2 GiB from the start, and never grows: the system gives it
#   pages only as they are touched, and a memory that never grows cannot meet
#   Node's race between growing it and a thread starting (emscripten issue
#   11477), which ended runs under load with "memory access out of bounds".
#   Not more: this Emscripten's exceptions index memory with signed 32-bit
#   numbers, so that a bad_alloc thrown above 2 GiB ended the process with a
#   RangeError. The run's 1 GiB budget fits in it, and an image that runs
#   short beside others is converted again alone. malloc returns null beyond
#   (ABORTING_MALLOC off), which the codecs take for an image's shortage of
#   memory;
# - exceptions are caught (the standard library's bad_alloc in a few places);
# - exit() ends the process with its status once the threads are done.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-pthread -fexceptions -sDISABLE_EXCEPTION_CATCHING=0 -sENVIRONMENT=node,worker \
-sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1 -sINITIAL_MEMORY=2147483648 -sABORTING_MALLOC=0 \
-sEXIT_RUNTIME=1 -sPROXY_TO_PTHREAD=1")
# Emscripten's optimizer of the JavaScript needs Debian's acorn, which Node
# finds through NODE_PATH.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# The Windows build: wide-character Win32 API, every library linked statically so
# that the executables import system DLLs only (stripped in Release), and the
# image libraries taken from the static builds in WINDEPS_PREFIX
# (scripts/build-windows.sh makes them).
add_compile_definitions(UNICODE _UNICODE)
add_link_options(-static $<$<CONFIG:Release>:-s>)

find_path(IMGB64_IMAGE_INCLUDE_DIR NAMES spng.h REQUIRED)
find_library(IMGB64_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_library(IMGB64_SPNG_LIBRARY NAMES libspng_static.a REQUIRED)
find_library(IMGB64_DEFLATE_LIBRARY NAMES libdeflate.a REQUIRED)
find_library(IMGB64_ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_library(IMGB64_HWY_LIBRARY NAMES libhwy.a REQUIRED)

target_include_directories(imgb64_image_libraries INTERFACE ${IMGB64_IMAGE_INCLUDE_DIR})
# libspng's header declares its functions for a DLL unless SPNG_STATIC is set.
# Likewise Highway's, unless HWY_STATIC_DEFINE is set.
target_compile_definitions(imgb64_image_libraries INTERFACE SPNG_STATIC HWY_STATIC_DEFINE)
# zlib after libspng, which needs its inflate and crc32.
target_link_libraries(imgb64_image_libraries INTERFACE
  ${IMGB64_JPEG_LIBRARY} ${IMGB64_SPNG_LIBRARY} ${IMGB64_DEFLATE_LIBRARY} ${IMGB64_ZLIB_LIBRARY}
  ${IMGB64_HWY_LIBRARY})

# The image libraries but libspng (cmake/libspng.cmake) as static archives, for
# the builds whose executables carry every library in themselves: the Windows
# build (cmake/windows-libraries.cmake) and the static Linux builds
# (IMGB64_STATIC). The archives and headers are
# looked up first in the folder of the libraries built from Debian's source
# packages (build/windeps, build/staticdeps/TRIPLET), then in the system's.
# Little CMS's header declares its functions for a static library unless
# CMS_DLL is set.
find_path(IMGB64_IMAGE_INCLUDE_DIR NAMES lcms2.h REQUIRED)
find_library(IMGB64_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_library(IMGB64_DEFLATE_LIBRARY NAMES libdeflate.a REQUIRED)
find_library(IMGB64_HWY_LIBRARY NAMES libhwy.a REQUIRED)
find_library(IMGB64_LCMS2_LIBRARY NAMES liblcms2.a REQUIRED)

# The headers built with the libraries are in one folder, ahead of the
# system's, included as system headers as in the Linux build with Debian's
# libraries, so that their own warnings (lcms2.h's `register`) stay out of ours.
foreach(library imgb64_libjpeg imgb64_libdeflate imgb64_highway imgb64_lcms2)
  target_include_directories(${library} SYSTEM INTERFACE ${IMGB64_IMAGE_INCLUDE_DIR})
endforeach()
# Highway's header declares its functions for a DLL on Windows unless
# HWY_STATIC_DEFINE is set.
target_compile_definitions(imgb64_highway INTERFACE HWY_STATIC_DEFINE)
target_link_libraries(imgb64_libjpeg INTERFACE ${IMGB64_JPEG_LIBRARY})
target_link_libraries(imgb64_libdeflate INTERFACE ${IMGB64_DEFLATE_LIBRARY})
target_link_libraries(imgb64_highway INTERFACE ${IMGB64_HWY_LIBRARY})
target_link_libraries(imgb64_lcms2 INTERFACE ${IMGB64_LCMS2_LIBRARY})

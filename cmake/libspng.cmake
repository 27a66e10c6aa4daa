# libspng as every build links it: built from Debian's source package with its
# SIMD filters and zlib-ng as its inflater, static, by
# scripts/build-static-libraries.sh into PREFIX/libspng, where PREFIX is the
# target's folder of static libraries (build/windeps, build/staticdeps/TRIPLET;
# the development builds use their processor's; the deb preset
# build/staticdeps/deb, compiled with its hardening flags). Debian's libspng0
# is built without the filters, so the Debian package carries this one too: a fix to
# libspng reaches it, as it reaches the static executables, when its source
# package is fetched again and the package made anew. On x86-64 the archive
# holds a copy of libspng per instruction set, with renamed functions, and
# codec/png/spng_copies.cc is the spng_* that the codec calls.
if(WIN32)
  set(default_prefix ${WINDEPS_PREFIX})
elseif(IMGB64_STATIC)
  set(default_prefix ${IMGB64_STATIC_PREFIX})
else()
  set(default_prefix ${PROJECT_SOURCE_DIR}/build/staticdeps/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(IMGB64_LIBSPNG_PREFIX ${default_prefix} CACHE PATH
    "The folder whose libspng/ holds libspng and zlib-ng (scripts/build-static-libraries.sh)")
set(spng_dir ${IMGB64_LIBSPNG_PREFIX}/libspng)
foreach(file include/spng.h lib/libspng_static.a lib/libz-ng.a)
  if(NOT EXISTS ${spng_dir}/${file})
    message(FATAL_ERROR "${spng_dir}/${file} is missing: run scripts/build-static-libraries.sh "
            "for this target (${CMAKE_LIBRARY_ARCHITECTURE}${WINDEPS_PREFIX})")
  endif()
endforeach()
target_include_directories(imgb64_libspng SYSTEM INTERFACE ${spng_dir}/include)
# libspng's header declares its functions for a DLL on Windows unless
# SPNG_STATIC is set.
target_compile_definitions(imgb64_libspng INTERFACE SPNG_STATIC)
# zlib-ng after libspng, which needs its inflate and crc32.
target_link_libraries(imgb64_libspng INTERFACE ${spng_dir}/lib/libspng_static.a ${spng_dir}/lib/libz-ng.a)

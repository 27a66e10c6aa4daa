# The Windows build: wide-character Win32 API, every library linked statically so
# that the executables import system DLLs only (stripped in Release), and the
# image libraries taken from the static builds in WINDEPS_PREFIX
# (scripts/build-windows.sh makes them).
add_compile_definitions(UNICODE _UNICODE)
add_link_options(-static $<$<CONFIG:Release>:-s>)
include(cmake/static-libraries.cmake)

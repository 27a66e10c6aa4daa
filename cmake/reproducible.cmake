# The same sources give the same executables whoever builds them and wherever
# their clone is (scripts/package.sh; scripts/test-packages.sh checks it):
# - Release builds name the files they were compiled from relative to the
#   source tree, in __FILE__ and assert messages, as the third-party libraries
#   of scripts/build-static-libraries.sh do. Other builds keep the absolute
#   paths that a debugger finds the sources by.
# - A Windows link writes no time stamp into the PE header (the linker puts
#   the time of the link there by default), so its checksum stays the same too.
add_compile_options($<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>)
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()

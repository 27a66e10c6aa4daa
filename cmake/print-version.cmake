# cmake -P cmake/print-version.cmake
# Prints the project's version, as project() in CMakeLists.txt sets it, for the
# scripts that name and fill the release artefacts.
cmake_minimum_required(VERSION 3.25)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt text)
if(NOT text MATCHES "project\\(imgb64 VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "CMakeLists.txt sets no version in project()")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_MATCH_1}")

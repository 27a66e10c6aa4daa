#!/bin/sh
# Usage: link-trace.sh TRACE COMMAND...
# Runs the link COMMAND, whose linker lists its inputs on standard output
# (wasm-ld --trace), and keeps that list in TRACE: the WebAssembly linker
# that Emscripten drives writes no link map.
trace=$1
shift
"$@" > "$trace"

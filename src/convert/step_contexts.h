// The Spanish contexts put in front of the cause of an image's failure,
// "CONTEXT: CAUSE", one for each step of its conversion and of its writing.
#pragma once

namespace imgb64::convert {

inline constexpr const char* kOpenContext = "error al abrir archivo";
inline constexpr const char* kDecodeContext = "error al decodificar imagen";
inline constexpr const char* kEncodeContext = "error al codificar imagen";
inline constexpr const char* kSaveContext = "error al guardar archivo";

}  // namespace imgb64::convert

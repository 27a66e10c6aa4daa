// The module of a whole folder, built in one buffer: one exported constant per
// image (-tsgroup) or one exported Record<string, string> (-tsgrouparray).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "tsout/export_names.h"

namespace imgb64::tsout {

enum class CollectedKind { kExports, kRecord };

class CollectedModule {
 public:
  explicit CollectedModule(CollectedKind kind);

  // Appends the entry of the image file `fileName` (a bare name) and returns
  // the name actually written: its export name made unique within the module
  // (and, for a constant, not a reserved word; a record's keys may be
  // reserved words). A failure to allocate the room reads kOutOfMemory and
  // leaves the text as it was.
  Result<std::string> add(std::string_view fileName, std::string_view base64);

  // The whole module text, closed.
  std::string finish() &&;

 private:
  std::string append(std::string_view fileName, std::string_view base64);

  CollectedKind kind_;
  std::string text_;
  UniqueNames names_;
};

}  // namespace imgb64::tsout

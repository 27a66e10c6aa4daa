// The form a run's output takes, chosen once from the command line's switches.
#pragma once

#include "base/result.h"

namespace imgb64::app {

enum class OutputForm {
  kPlainText,       // a .base64 file of bare Base64 text beside each image (no switch)
  kModulePerImage,  // a TypeScript module beside each image (-ts)
  kFolderExports,   // one module for the folder, a constant for each image (-tsgroup)
  kFolderRecord,    // one module for the folder, a Record of every image (-tsgrouparray)
};

// The switches that choose a form, as the command line left them.
struct FormSwitches {
  bool ts = false;
  bool tsgroup = false;
  bool tsgrouparray = false;
};

// The form of the one switch that is on, plain text when none is. Switches
// that are on together fail with the message of the first of these pairs,
// line break included: -ts and -tsgroup, -ts and -tsgrouparray, -tsgroup and
// -tsgrouparray.
Result<OutputForm> chooseOutputForm(const FormSwitches& switches);

}  // namespace imgb64::app

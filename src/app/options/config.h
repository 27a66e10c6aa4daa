// The settings of one run, as the command line gave them and the start checks
// accepted them.
#pragma once

#include <cstdint>
#include <string>

#include "app/options/output_form.h"
#include "convert/plan.h"

namespace imgb64::app {

struct Config {
  std::string dir;
  int64_t width = 0;
  int64_t height = 0;
  int64_t quality = convert::kDefaultQuality;
  OutputForm form = OutputForm::kPlainText;
};

}  // namespace imgb64::app

// The settings of one run, as the command line gave them and the start checks
// accepted them.
#pragma once

#include <cstdint>
#include <string>

#include "app/output_form.h"

namespace imgb64::app {

struct Config {
  std::string dir;
  int64_t width = 0;
  int64_t height = 0;
  int64_t quality = 80;
  OutputForm form = OutputForm::kPlainText;
};

}  // namespace imgb64::app

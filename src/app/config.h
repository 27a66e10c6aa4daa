// The settings of one run, as the command line gave them.
#pragma once

#include <cstdint>
#include <string>

namespace imgb64::app {

struct Config {
  std::string dir;
  int64_t width = 0;
  int64_t height = 0;
  int64_t quality = 80;
  bool typescript = false;
  bool tsgroup = false;
  bool tsgrouparray = false;
};

}  // namespace imgb64::app

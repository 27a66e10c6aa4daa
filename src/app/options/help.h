// The help screen shown on a help request, after a faulty argument and when
// no folder was given.
#pragma once

#include <string>
#include <string_view>

namespace imgb64::app {

// The whole screen, with the invocation name inserted unchanged wherever the
// usage lines and examples name the program.
std::string helpText(std::string_view invocationName);

}  // namespace imgb64::app

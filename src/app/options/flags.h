// Reading the command line, with the checks that need nothing but the options
// themselves.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "app/options/config.h"
#include "app/options/output_form.h"

namespace imgb64::app {

// A start refused before any file is touched (including a help request): what
// to print, as one write, on which stream, and the process's exit status.
struct Refusal {
  int exitStatus;
  bool toStderr;
  std::string text;

  bool operator==(const Refusal&) const = default;
};

// The options as read. The output form is not chosen yet: `config.form` stays
// plain text, and the start checks choose it from `switches` (checkStart).
struct CommandLine {
  Config config;
  FormSwitches switches;
};

// `args` is the whole argument vector; its first element, the invocation name,
// is never parsed but shown in the help screen. Options come first, each with
// one or two dashes; the first argument that is not an option ends them, "--"
// too (and is dropped), and what follows is ignored. `-h` or `-help` asks for
// help (exit 0); a faulty argument gives its error line and the help screen
// (exit 2); a missing or empty -dir gives the help screen (exit 1); a quality
// outside 1..100 gives its message on standard output (exit 1). When neither
// size is given a non-zero value, the width is convert::kDefaultMaxWidth.
std::variant<CommandLine, Refusal> parseFlags(std::span<const std::string> args);

}  // namespace imgb64::app

#include "app/options/flags.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "app/options/help.h"
#include "app/options/integer_syntax.h"
#include "app/options/quote.h"

namespace imgb64::app {
namespace {

// The field an option writes; its type decides how the option's value is read:
// text as given, an integer, or a switch.
using Field = std::variant<std::string Config::*, int64_t Config::*, bool FormSwitches::*>;

struct Option {
  std::string_view name;
  Field field;
};

const std::array<Option, 7> kOptions = {{
    {"dir", &Config::dir},
    {"width", &Config::width},
    {"height", &Config::height},
    {"quality", &Config::quality},
    {"ts", &FormSwitches::ts},
    {"tsgroup", &FormSwitches::tsgroup},
    {"tsgrouparray", &FormSwitches::tsgrouparray},
}};

// Option names match with exact case.
const Option* findOption(std::string_view name) {
  const auto found = std::find_if(kOptions.begin(), kOptions.end(),
                                  [name](const Option& option) { return option.name == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

std::optional<bool> readBoolean(std::string_view text) {
  constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(kTrue), std::end(kTrue), text) != std::end(kTrue)) return true;
  if (std::find(std::begin(kFalse), std::end(kFalse), text) != std::end(kFalse)) return false;
  return std::nullopt;
}

// An option argument without its dashes: the name, and the value attached with
// "=" if any. The first "=" from the name's second character on separates them.
struct OptionArgument {
  std::string_view name;
  std::optional<std::string_view> value;
};

OptionArgument splitAttachedValue(std::string_view body) {
  const size_t equals = body.find('=', 1);
  if (equals == std::string_view::npos) return {body, std::nullopt};
  return {body.substr(0, equals), body.substr(equals + 1)};
}

// Each function below returns the error line of a faulty argument, or nothing.

std::optional<std::string> setSwitch(bool& field, const OptionArgument& arg) {
  if (!arg.value) {
    field = true;
    return std::nullopt;
  }
  const std::optional<bool> on = readBoolean(*arg.value);
  if (!on) {
    return "invalid boolean value " + quote(*arg.value) + " for -" + std::string(arg.name) +
           ": parse error";
  }
  field = *on;
  return std::nullopt;
}

std::optional<std::string> setValue(const Field& field, std::string_view name,
                                    std::string_view value, Config& config) {
  if (const auto* text = std::get_if<std::string Config::*>(&field)) {
    config.*(*text) = value;
    return std::nullopt;
  }
  const Result<int64_t> number = parseInteger(value);
  if (!number) {
    return "invalid value " + quote(value) + " for flag -" + std::string(name) + ": " +
           number.error().text();
  }
  config.*std::get<int64_t Config::*>(field) = number.value();
  return std::nullopt;
}

// A switch never takes the next argument; any other option takes it, whatever
// it looks like, unless a value is attached.
std::optional<std::string> applyOption(const Option& option, const OptionArgument& arg,
                                       std::span<const std::string> args, size_t& next,
                                       CommandLine& line) {
  if (const auto* flag = std::get_if<bool FormSwitches::*>(&option.field)) {
    return setSwitch(line.switches.*(*flag), arg);
  }
  if (arg.value) return setValue(option.field, arg.name, *arg.value, line.config);
  if (next == args.size()) return "flag needs an argument: -" + std::string(arg.name);
  return setValue(option.field, arg.name, args[next++], line.config);
}

Refusal faultyArgument(const std::string& line, std::string_view invocationName) {
  return Refusal{2, true, line + "\n" + helpText(invocationName)};
}

// Applies the options at the front of `args` (the arguments after the
// invocation name) to `line`; returns the refusal that ended them, if any.
std::optional<Refusal> applyOptions(std::span<const std::string> args,
                                    std::string_view invocationName, CommandLine& line) {
  size_t next = 0;
  while (next < args.size() && args[next].size() >= 2 && args[next][0] == '-') {
    const std::string& raw = args[next++];
    if (raw == "--") break;
    const std::string_view body = std::string_view(raw).substr(raw[1] == '-' ? 2 : 1);
    if (body[0] == '-' || body[0] == '=') {
      return faultyArgument("bad flag syntax: " + raw, invocationName);
    }
    const OptionArgument arg = splitAttachedValue(body);
    const Option* option = findOption(arg.name);
    if (option == nullptr && (arg.name == "h" || arg.name == "help")) {
      return Refusal{0, true, helpText(invocationName)};
    }
    if (option == nullptr) {
      return faultyArgument("flag provided but not defined: -" + std::string(arg.name),
                            invocationName);
    }
    if (std::optional<std::string> fault = applyOption(*option, arg, args, next, line)) {
      return faultyArgument(*fault, invocationName);
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandLine, Refusal> parseFlags(std::span<const std::string> args) {
  // A vector without even an invocation name is read as an empty command line.
  const std::string_view invocationName = args.empty() ? std::string_view() : args.front();
  const std::span<const std::string> options = args.empty() ? args : args.subspan(1);
  CommandLine line;
  if (std::optional<Refusal> refusal = applyOptions(options, invocationName, line)) {
    return *std::move(refusal);
  }
  Config& config = line.config;
  if (config.dir.empty()) return Refusal{1, true, helpText(invocationName)};
  if (config.width == 0 && config.height == 0) config.width = convert::kDefaultMaxWidth;
  if (config.quality < 1 || config.quality > 100) {
    return Refusal{1, false, "Error: La calidad debe estar entre 1 y 100\n"};
  }
  return line;
}

}  // namespace imgb64::app

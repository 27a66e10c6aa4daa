/*
 * Feeds whole command lines to parseFlags and compares the outcome with two tables: one pairs
 * options with the expected CommandLine, the other with the expected Refusal. Small helpers put
 * the program name in front, build the expected values and print the options when a check fails.
 * The expected help screens come from helpText itself, so their wording is not tested here. The
 * last two tests cover how the invocation name reaches the screen and what happens when there is
 * none.
 */
#include "app/options/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/options/help.h"

namespace imgb64::app {
namespace {

// Serves both as the first argument and as the name given to helpText; if the two differed, the
// expected help screens would not match.
constexpr const char* kName = "imgb64";

// Takes the list by value, so the table entries stay without the program name: {"-h"} becomes
// {"imgb64", "-h"}.
std::vector<std::string> commandLine(std::vector<std::string> options) {
  options.insert(options.begin(), kName);
  return options;
}

// The brackets keep empty options and blanks visible in a failure message: {"-dir", ""} prints as
// " [-dir] []".
std::string joined(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += " [" + option + "]";
  return text;
}

// Every field of a parsed command line, so that two can be compared and printed.
auto fieldsOf(const CommandLine& line) {
  // The returned tuple holds references into `line`, which must outlive it. A field added to
  // Config or FormSwitches goes unchecked until it is added to the tie.
  const Config& c = line.config;
  const FormSwitches& s = line.switches;
  return std::tie(c.dir, c.width, c.height, c.quality, c.form, s.ts, s.tsgroup, s.tsgrouparray);
}

// The default arguments are what a command line with just a folder must yield: width 800, height
// 0, quality 80.
CommandLine withDir(std::string dir, int64_t width = 800, int64_t height = 0,
                    int64_t quality = 80) {
  CommandLine line;
  line.config.dir = std::move(dir);
  line.config.width = width;
  line.config.height = height;
  line.config.quality = quality;
  return line;
}

CommandLine withSwitches(bool ts, bool tsgroup, bool tsgrouparray) {
  CommandLine line = withDir("imagenes");
  line.switches = {ts, tsgroup, tsgrouparray};
  return line;
}

struct AcceptedCase {
  std::vector<std::string> options;
  // Holds the sizes after defaulting: a height of 500 without a width gives width 0, while an
  // explicit 0 for both brings back the width 800.
  CommandLine line;
};

// A value option takes the next argument whatever it looks like, so "-dir -width" names a folder
// "-width". A switch takes a value only after "=", so in "-ts false" the word is a plain argument
// and -ts stays on. The first plain argument, "-" or "--" ends the options, and a "-width 5"
// behind it is ignored. A repeated option keeps its last value. Numbers follow their prefix: 0x320
// is 800, 010 is octal 8.
const std::vector<AcceptedCase> kAccepted = {
    {{"-dir", "imagenes"}, withDir("imagenes")},
    {{"--dir", "imagenes"}, withDir("imagenes")},
    {{"-dir=imagenes"}, withDir("imagenes")},
    {{"--dir=a=b"}, withDir("a=b")},
    {{"-dir", "./Mis fotos/"}, withDir("./Mis fotos/")},
    {{"-dir", "-width"}, withDir("-width")},
    {{"-dir", "-h"}, withDir("-h")},
    {{"-dir", "a", "-dir", "b"}, withDir("b")},
    {{"-dir", "imagenes", "extra", "abc"}, withDir("imagenes")},
    {{"-dir", "imagenes", "--", "-width", "5"}, withDir("imagenes")},
    {{"-dir", "imagenes", "-", "-width", "5"}, withDir("imagenes")},
    {{"-dir", "imagenes", "-ts", "false"}, withSwitches(true, false, false)},
    {{"-dir", "imagenes", "-height", "500"}, withDir("imagenes", 0, 500)},
    {{"-dir", "imagenes", "-width", "0", "-height", "0"}, withDir("imagenes", 800, 0)},
    {{"-dir", "imagenes", "-width", "-300"}, withDir("imagenes", -300, 0)},
    {{"-dir", "imagenes", "-width=-300", "-height", "200"}, withDir("imagenes", -300, 200)},
    {{"-dir", "imagenes", "-width", "1000", "-height", "-5"}, withDir("imagenes", 1000, -5)},
    {{"-dir", "imagenes", "-width", "1000", "-height", "500"}, withDir("imagenes", 1000, 500)},
    {{"-dir", "imagenes", "-width", "0x320"}, withDir("imagenes", 800)},
    {{"-dir", "imagenes", "--width=1_000"}, withDir("imagenes", 1000)},
    {{"-dir", "imagenes", "-quality", "010"}, withDir("imagenes", 800, 0, 8)},
    {{"-dir", "imagenes", "-quality", "50", "-quality", "90"}, withDir("imagenes", 800, 0, 90)},
    {{"-dir", "imagenes", "-quality", "1"}, withDir("imagenes", 800, 0, 1)},
    {{"-dir", "imagenes", "-quality=100"}, withDir("imagenes", 800, 0, 100)},
    {{"-dir", "imagenes", "-ts"}, withSwitches(true, false, false)},
    {{"-dir", "imagenes", "--tsgroup"}, withSwitches(false, true, false)},
    {{"-tsgrouparray", "-dir", "imagenes"}, withSwitches(false, false, true)},
    {{"-dir", "imagenes", "-ts", "-ts=false"}, withSwitches(false, false, false)},
    {{"-dir", "imagenes", "-ts=T", "-tsgroup=TRUE", "-tsgrouparray=True"},
     withSwitches(true, true, true)},
    {{"-dir", "imagenes", "-ts=1", "-tsgroup=t", "-tsgrouparray=true"},
     withSwitches(true, true, true)},
    {{"-dir", "imagenes", "-ts", "-tsgroup", "-tsgrouparray", "-ts=0", "-tsgroup=f",
      "-tsgrouparray=F"},
     withSwitches(false, false, false)},
    {{"-dir", "imagenes", "-ts", "-tsgroup", "-ts=FALSE", "-tsgroup=False"},
     withSwitches(false, false, false)},
};

// The switches are read as given, conflicting ones too: choosing the form from
// them is left to the start checks.
TEST(ParseFlagsTest, ReadsTheOptionsAndTheSwitchesAsGiven) {
  for (const AcceptedCase& c : kAccepted) {
    const std::vector<std::string> args = commandLine(c.options);
    const std::variant<CommandLine, Refusal> result = parseFlags(args);
    // The refusal is read only when the assertion fails, which is when the variant holds one.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(result))
        << joined(c.options) << " refused: " << std::get<Refusal>(result).text;
    EXPECT_EQ(fieldsOf(std::get<CommandLine>(result)), fieldsOf(c.line)) << joined(c.options);
  }
}

// The same screen serves two outcomes: status 0 when help was asked for, 1 when no folder was
// given. Both go to the error stream.
Refusal helpWithStatus(int exitStatus) { return Refusal{exitStatus, true, helpText(kName)}; }

// Status 2 sets a faulty argument apart from a missing folder or a bad quality, which end with 1.
// The line naming the fault comes before the full help screen.
Refusal faultyArgument(const std::string& line) {
  return Refusal{2, true, line + "\n" + helpText(kName)};
}

// This refusal shows no help and does not go to the error stream. It has to stand above kRefused,
// which copies it while the globals of this file are initialised in order.
const Refusal kQualityRefused{1, false, "Error: La calidad debe estar entre 1 y 100\n"};

struct RefusedCase {
  std::vector<std::string> options;
  Refusal refusal;
};

// Arguments are judged from left to right, and the first fault or help request wins: "-h -DIR x"
// shows help with status 0, "-DIR x -h" complains about -DIR. Folder and then quality are checked
// after the parse, so "-quality 0" without a folder gives the help screen. An undefined or
// incomplete option is named with one dash however it was typed (--Ts=1 is reported as -Ts), while
// bad syntax is quoted as typed.
const std::vector<RefusedCase> kRefused = {
    // Help requests, with any number of dashes and with or without a value.
    {{"-h"}, helpWithStatus(0)},
    {{"--h"}, helpWithStatus(0)},
    {{"-help"}, helpWithStatus(0)},
    {{"--help=yes"}, helpWithStatus(0)},
    {{"-dir", "imagenes", "-h"}, helpWithStatus(0)},
    {{"-h", "-DIR", "x"}, helpWithStatus(0)},
    {{"-h", "-dir", "nada", "-quality", "0"}, helpWithStatus(0)},

    // No folder: the option is missing, empty, or never reached.
    {{}, helpWithStatus(1)},
    {{"-dir", ""}, helpWithStatus(1)},
    {{"-dir="}, helpWithStatus(1)},
    {{"-quality", "0"}, helpWithStatus(1)},
    {{"-ts", "false", "-dir", "imagenes"}, helpWithStatus(1)},
    {{"imagenes", "-h"}, helpWithStatus(1)},
    {{"imagenes", "-dir", "imagenes"}, helpWithStatus(1)},
    {{"--", "-dir", "imagenes"}, helpWithStatus(1)},
    {{"-", "-dir", "imagenes"}, helpWithStatus(1)},

    // Quality outside 1..100, checked only once a folder is given.
    {{"-dir", "nada", "-quality", "0"}, kQualityRefused},
    {{"-dir", "imagenes", "-quality", "101"}, kQualityRefused},
    {{"-dir", "imagenes", "-quality", "-80"}, kQualityRefused},

    // Faulty arguments: the first one ends the parse.
    {{"---dir", "imagenes"}, faultyArgument("bad flag syntax: ---dir")},
    {{"-=x"}, faultyArgument("bad flag syntax: -=x")},
    {{"--=imagenes"}, faultyArgument("bad flag syntax: --=imagenes")},
    {{"-DIR", "imagenes"}, faultyArgument("flag provided but not defined: -DIR")},
    {{"-DIR", "x", "-h"}, faultyArgument("flag provided but not defined: -DIR")},
    {{"--Ts=1"}, faultyArgument("flag provided but not defined: -Ts")},
    {{"-ts", "-DIR"}, faultyArgument("flag provided but not defined: -DIR")},
    {{"-dir", "imagenes", "-width"}, faultyArgument("flag needs an argument: -width")},
    {{"-dir", "imagenes", "--quality"}, faultyArgument("flag needs an argument: -quality")},
    {{"-dir"}, faultyArgument("flag needs an argument: -dir")},
    {{"-width", "abc", "-dir", "x"},
     faultyArgument(R"(invalid value "abc" for flag -width: parse error)")},
    {{"-dir", "imagenes", "-width", "0800"},
     faultyArgument(R"(invalid value "0800" for flag -width: parse error)")},
    {{"-dir", "imagenes", "-height="},
     faultyArgument(R"(invalid value "" for flag -height: parse error)")},
    {{"-dir", "imagenes", "-quality", "9223372036854775808"},
     faultyArgument(
         R"(invalid value "9223372036854775808" for flag -quality: value out of range)")},
    {{"-dir", "imagenes", "-width", "8\"0\t"},
     faultyArgument(R"(invalid value "8\"0\t" for flag -width: parse error)")},
    {{"-dir", "imagenes", "-ts=si"},
     faultyArgument(R"(invalid boolean value "si" for -ts: parse error)")},
    {{"-dir", "imagenes", "-tsgroup="},
     faultyArgument(R"(invalid boolean value "" for -tsgroup: parse error)")},
    {{"-dir", "imagenes", "--tsgrouparray=yes"},
     faultyArgument(R"(invalid boolean value "yes" for -tsgrouparray: parse error)")},
};

TEST(ParseFlagsTest, RefusesWithTheRightTextStreamAndStatus) {
  for (const RefusedCase& c : kRefused) {
    const std::vector<std::string> args = commandLine(c.options);
    const std::variant<CommandLine, Refusal> result = parseFlags(args);
    ASSERT_TRUE(std::holds_alternative<Refusal>(result)) << joined(c.options) << " accepted";
    const Refusal& refusal = std::get<Refusal>(result);
    // Comparing field by field lets a failure tell a wrong status from a wrong stream or text.
    EXPECT_EQ(refusal.exitStatus, c.refusal.exitStatus) << joined(c.options);
    EXPECT_EQ(refusal.toStderr, c.refusal.toStderr) << joined(c.options);
    EXPECT_EQ(refusal.text, c.refusal.text) << joined(c.options);
  }
}

// Both sides use helpText, so this shows that the first argument reaches it whole, with its blank,
// backslashes and "%s".
TEST(ParseFlagsTest, ShowsTheInvocationNameInTheHelpScreen) {
  const std::vector<std::string> args = {"C:\\Mis Programas\\img%sb64.exe", "-DIR", "x"};
  const std::variant<CommandLine, Refusal> result = parseFlags(args);
  ASSERT_TRUE(std::holds_alternative<Refusal>(result));
  EXPECT_EQ(std::get<Refusal>(result).text,
            "flag provided but not defined: -DIR\n" + helpText(args[0]));
}

// With no first argument the help is made for an empty name; the status is 1, as when the program
// name stands alone.
TEST(ParseFlagsTest, TreatsAnEmptyArgumentVectorAsNoOptions) {
  const std::variant<CommandLine, Refusal> result = parseFlags({});
  ASSERT_TRUE(std::holds_alternative<Refusal>(result));
  EXPECT_EQ(std::get<Refusal>(result), (Refusal{1, true, helpText("")}));
}

}  // namespace
}  // namespace imgb64::app

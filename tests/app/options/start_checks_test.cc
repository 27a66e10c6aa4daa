/*
 * Checks checkStart, which turns a parsed command line into the Config to run with, or into a
 * Refusal. A stub system answers the folder probe, so no real disk is touched. The tests fix the
 * order of the checks: the missing folder comes first, then the two sizes, then the pairs of
 * switches. Only the first conflict is reported, and without any conflict the switches decide the
 * output form.
 */
#include "app/options/start_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace imgb64::app {
namespace {

// A system whose only meaningful answer is the probe of a path; it records the
// paths it was asked about.
class ProbeOnlySystem : public platform::System {
 public:
  // The same answer is given for every path, so tests must look at probed() to know that the right
  // one was asked about.
  explicit ProbeOnlySystem(platform::PathProbe answer) : answer_(answer) {}

  const std::vector<std::string>& probed() const { return probed_; }

  void writeOut(std::string_view) override {}
  void writeErr(std::string_view) override {}
  platform::PathProbe probe(const std::string& path) override {
    probed_.push_back(path);
    return answer_;
  }
  Result<std::vector<platform::DirEntry>> listFolder(const std::string&) override {
    // Listing and opening just fail, without failing the test themselves; staging a file below
    // does.
    return Error("not available");
  }
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string&) override {
    return Error("not available");
  }
  platform::FileHead headHint(const std::string&, size_t) override { return {}; }
  std::unique_ptr<platform::StagedFile> stageFile(const std::string&, std::string_view) override {
    // Marks the test as failed but lets it run on: a start check must not write anything.
    ADD_FAILURE() << "a file was staged";
    return nullptr;
  }
  void syncFolder(const std::string&) override {}

 private:
  platform::PathProbe answer_;
  std::vector<std::string> probed_;
};

// The folder has a "./" and a blank, and the quality is 35, so that a path tidied up or a setting
// replaced on the way would show.
CommandLine lineFor(int64_t width, int64_t height, bool ts, bool tsgroup, bool tsgrouparray) {
  CommandLine line;
  line.config.dir = "./Mis imagenes";
  line.config.width = width;
  line.config.height = height;
  line.config.quality = 35;
  line.switches = {ts, tsgroup, tsgrouparray};
  return line;
}

// kUnknown passes like kPresent: only a definite kMissing stops the start.
TEST(CheckStartTest, PassesWhenThePathIsNotKnownToBeMissing) {
  for (platform::PathProbe answer :
       {platform::PathProbe::kPresent, platform::PathProbe::kUnknown}) {
    ProbeOnlySystem system(answer);
    EXPECT_TRUE(
        std::holds_alternative<Config>(checkStart(lineFor(800, 0, true, false, false), system)));
    // Exactly one probe is expected, with the folder spelled as given.
    EXPECT_EQ(system.probed(), std::vector<std::string>{"./Mis imagenes"});
  }
}

// The line also has both sizes and all three switches set, so any other message would show that a
// conflict was checked too early.
TEST(CheckStartTest, RefusesAMissingFolderBeforeAnyConflict) {
  ProbeOnlySystem system(platform::PathProbe::kMissing);
  const std::variant<Config, Refusal> started =
      checkStart(lineFor(1000, 500, true, true, true), system);
  ASSERT_TRUE(std::holds_alternative<Refusal>(started));
  EXPECT_EQ(std::get<Refusal>(started),
            (Refusal{1, false, "Error: El directorio './Mis imagenes' no existe\n"}));
}

// The outcome of a start: the message of the first conflict, or the form
// chosen when the options agree.
struct ConflictCase {
  CommandLine line;
  // A string stands for the expected refusal text, an OutputForm for a start that succeeds.
  std::variant<OutputForm, std::string> outcome;
};

// Defined above kConflicts, whose initialisation copies it.
const std::string kBothSizes =
    "Error: No puedes especificar -width y -height simultáneamente\n"
    "La relación de aspecto se mantiene automáticamente\n";

// Sizes conflict only when both are above 0: 1 and 1 are refused, -300 and 500 pass. With all
// three switches on, the pair -ts and -tsgroup is reported; the pairs with -tsgrouparray come
// after it.
const std::vector<ConflictCase> kConflicts = {
    {lineFor(1000, 500, true, true, true), kBothSizes},
    {lineFor(1, 1, false, false, false), kBothSizes},
    {lineFor(-300, 500, false, false, false), OutputForm::kPlainText},
    {lineFor(1000, -5, false, false, false), OutputForm::kPlainText},
    {lineFor(0, 500, false, false, false), OutputForm::kPlainText},
    {lineFor(800, 0, true, true, true), "Error: No puedes usar -ts y -tsgroup simultáneamente\n"},
    {lineFor(800, 0, true, true, false), "Error: No puedes usar -ts y -tsgroup simultáneamente\n"},
    {lineFor(800, 0, true, false, true),
     "Error: No puedes usar -ts y -tsgrouparray simultáneamente\n"},
    {lineFor(800, 0, false, true, true),
     "Error: No puedes usar -tsgroup y -tsgrouparray simultáneamente\n"},
    {lineFor(800, 0, true, false, false), OutputForm::kModulePerImage},
    {lineFor(800, 0, false, true, false), OutputForm::kFolderExports},
    {lineFor(800, 0, false, false, true), OutputForm::kFolderRecord},
    {lineFor(800, 0, false, false, false), OutputForm::kPlainText},
};

TEST(CheckStartTest, RefusesTheFirstConflictOnlyAndElseChoosesTheForm) {
  for (size_t i = 0; i < kConflicts.size(); ++i) {
    const ConflictCase& c = kConflicts[i];
    // The folder is present in each case, so a refusal can only come from the options.
    ProbeOnlySystem system(platform::PathProbe::kPresent);
    const std::variant<Config, Refusal> started = checkStart(c.line, system);
    // The type held by `outcome` picks the branch; a refusal must have status 1 and not go to the
    // error stream.
    if (const std::string* message = std::get_if<std::string>(&c.outcome)) {
      ASSERT_TRUE(std::holds_alternative<Refusal>(started)) << "case " << i;
      EXPECT_EQ(std::get<Refusal>(started), (Refusal{1, false, *message})) << "case " << i;
      continue;
    }
    // Stops before std::get<Config>, which would throw if the start had been refused.
    ASSERT_TRUE(std::holds_alternative<Config>(started))
        << "case " << i << ": " << std::get<Refusal>(started).text;
    const Config& config = std::get<Config>(started);
    EXPECT_EQ(config.form, std::get<OutputForm>(c.outcome)) << "case " << i;
    // The rest of the settings pass unchanged.
    EXPECT_EQ(std::tie(config.dir, config.width, config.height, config.quality),
              std::tie(c.line.config.dir, c.line.config.width, c.line.config.height,
                       c.line.config.quality))
        << "case " << i;
  }
}

}  // namespace
}  // namespace imgb64::app

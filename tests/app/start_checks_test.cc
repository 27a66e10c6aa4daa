/*
 * Checks what is refused before a run begins: a folder known to be missing, then options that
 * contradict each other. Each test hands checkStart a configuration and a fake system with a fixed
 * answer to the probe, and compares the refusal, or its absence, with the expected one. The fake
 * also records the probed paths and reports a failure if a file is staged.
 */
#include "app/start_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgb64::app {
namespace {

// A system whose only meaningful answer is the probe of a path; it records the
// paths it was asked about.
class ProbeOnlySystem : public platform::System {
 public:
  explicit ProbeOnlySystem(platform::PathProbe answer) : answer_(answer) {}

  const std::vector<std::string>& probed() const { return probed_; }

  void writeOut(std::string_view) override {}
  void writeErr(std::string_view) override {}
  platform::PathProbe probe(const std::string& path) override {
    probed_.push_back(path);
    return answer_;
  }
  Result<std::vector<platform::DirEntry>> listFolder(const std::string&) override {
    return Error("not available");
  }
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string&) override {
    return Error("not available");
  }
  platform::FileHead headHint(const std::string&, size_t) override { return {}; }
  // A check that stages a file fails the test here, even if its result is the expected one.
  std::unique_ptr<platform::StagedFile> stageFile(const std::string&, std::string_view) override {
    ADD_FAILURE() << "a file was staged";
    return nullptr;
  }
  void syncFolder(const std::string&) override {}

 private:
  platform::PathProbe answer_;
  std::vector<std::string> probed_;
};

// The folder is the same for all cases and holds a leading "./" and a space, so that a path
// altered on its way to the probe or the message would show.
Config configFor(int64_t width, int64_t height, bool ts, bool tsgroup, bool tsgrouparray) {
  Config config;
  config.dir = "./Mis imagenes";
  config.width = width;
  config.height = height;
  config.typescript = ts;
  config.tsgroup = tsgroup;
  config.tsgrouparray = tsgrouparray;
  return config;
}

// Only a definite absence refuses the run; an unknown answer passes like a present folder. The
// folder is probed exactly once, with the path as it was given.
TEST(CheckStartTest, PassesWhenThePathIsNotKnownToBeMissing) {
  for (platform::PathProbe answer :
       {platform::PathProbe::kPresent, platform::PathProbe::kUnknown}) {
    ProbeOnlySystem system(answer);
    EXPECT_EQ(checkStart(configFor(800, 0, true, false, false), system), std::nullopt);
    EXPECT_EQ(system.probed(), std::vector<std::string>{"./Mis imagenes"});
  }
}

// Every option conflict is present as well, so the message shows that the folder is judged first.
TEST(CheckStartTest, RefusesAMissingFolderBeforeAnyConflict) {
  ProbeOnlySystem system(platform::PathProbe::kMissing);
  EXPECT_EQ(checkStart(configFor(1000, 500, true, true, true), system),
            (Refusal{1, false, "Error: El directorio './Mis imagenes' no existe\n"}));
}

struct ConflictCase {
  Config config;
  std::string message;  // empty when the options agree
};

// Rows with several conflicts fix the order: sizes first, then -ts with -tsgroup, -ts with
// -tsgrouparray, and last the two group options. Width and height clash only when both are above
// zero, so 1000 with -5 agrees while 1 with 1 does not.
const std::vector<ConflictCase> kConflicts = {
    {configFor(1000, 500, true, true, true),
     "Error: No puedes especificar -width y -height simultáneamente\n"
     "La relación de aspecto se mantiene automáticamente\n"},
    {configFor(1, 1, false, false, false),
     "Error: No puedes especificar -width y -height simultáneamente\n"
     "La relación de aspecto se mantiene automáticamente\n"},
    {configFor(-300, 500, false, false, false), ""},
    {configFor(1000, -5, false, false, false), ""},
    {configFor(0, 500, false, false, false), ""},
    {configFor(800, 0, true, true, true), "Error: No puedes usar -ts y -tsgroup simultáneamente\n"},
    {configFor(800, 0, true, true, false),
     "Error: No puedes usar -ts y -tsgroup simultáneamente\n"},
    {configFor(800, 0, true, false, true),
     "Error: No puedes usar -ts y -tsgrouparray simultáneamente\n"},
    {configFor(800, 0, false, true, true),
     "Error: No puedes usar -tsgroup y -tsgrouparray simultáneamente\n"},
    {configFor(800, 0, false, true, false), ""},
    {configFor(800, 0, false, false, true), ""},
    {configFor(800, 0, false, false, false), ""},
};

TEST(CheckStartTest, RefusesTheFirstConflictOnly) {
  for (const ConflictCase& c : kConflicts) {
    ProbeOnlySystem system(platform::PathProbe::kPresent);
    const std::optional<Refusal> refusal = checkStart(c.config, system);
    if (c.message.empty()) {
      // The text is read only if the comparison fails, and then the refusal holds a value.
      EXPECT_EQ(refusal, std::nullopt) << refusal->text;
    } else {
      EXPECT_EQ(refusal, (Refusal{1, false, c.message}));
    }
  }
}

}  // namespace
}  // namespace imgb64::app

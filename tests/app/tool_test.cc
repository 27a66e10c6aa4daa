// The whole run on a system held in memory: what reaches the user when memory
// runs out before any image is taken up.
#include "app/tool.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "support/fake_system.h"
#include "support/tool_run.h"

namespace imgb64::app {
namespace {

// Throws as an allocation would: in the listing, or after it, as the images'
// heads are read to order the work.
class StarvedSystem : public testing::FakeSystem {
 public:
  explicit StarvedSystem(bool inListing) : inListing_(inListing) {}

  Result<std::vector<platform::DirEntry>> listFolder(const std::string& path) override {
    if (inListing_) throw std::bad_alloc();
    return FakeSystem::listFolder(path);
  }
  platform::FileHead headHint(const std::string&, size_t) override { throw std::bad_alloc(); }

 private:
  bool inListing_;
};

TEST(Tool, MemoryThatRunsOutBeforeAnyImageFailsTheListing) {
  for (const bool inListing : {true, false}) {
    StarvedSystem system(inListing);
    system.addFile("fotos/a.png", "a");
    system.addFile("fotos/b.png", "b");
    EXPECT_EQ(testing::runToolOn(system, {"-dir", "fotos"}), 1) << inListing;
    EXPECT_EQ(system.out(), "Error al leer el directorio: out of memory\n") << inListing;
  }
}

}  // namespace
}  // namespace imgb64::app

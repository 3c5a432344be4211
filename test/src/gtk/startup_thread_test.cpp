#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "app/run_app.h"

namespace lumivex {
namespace {

// The builder runs as the thread's first act, so a name given from outside after the start
// would sometimes be missing; many starts make that show.
TEST(StartupThread, TheContextBuilderAlwaysRunsOnTheNamedThread) {
  std::vector<std::string> names;
  for (int start = 0; start < 2000; ++start) {
    Result<AppContext> context = build_context_on_startup_thread(
        [&names](PageAssetTable) -> Result<AppContext> {
          char name[16] = {};
          pthread_getname_np(pthread_self(), name, sizeof name);
          names.emplace_back(name);
          return Error{"stop here"};
        },
        PageAssetTable{});
    ASSERT_FALSE(context.ok());
  }
  ASSERT_EQ(names.size(), 2000u);
  int unnamed = 0;
  for (const std::string& name : names) unnamed += name != "app-context";
  EXPECT_EQ(unnamed, 0);
}

TEST(StartupThread, ABuilderFailureIsAnsweredWithItsText) {
  Result<AppContext> context = build_context_on_startup_thread(
      [](PageAssetTable) -> Result<AppContext> { return Error{"scripted failure"}; },
      PageAssetTable{});
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error(),
            "the generated application context failed during its creation: scripted failure");
}

}  // namespace
}  // namespace lumivex

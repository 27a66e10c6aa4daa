/*
 * Checks how catchOutOfMemory turns a std::bad_alloc thrown by a step into an error marked as a
 * memory shortage, and hands on what a step returns itself.
 */
#include "base/out_of_memory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace imgb64 {
namespace {

TEST(CatchOutOfMemory, AFailureToAllocateBecomesTheErrorInTheContextReached) {
  const char* context = "error al abrir archivo";
  const Result<int> failed = catchOutOfMemory(
      [&]() -> Result<int> {
        // Set once the call has begun, so the expected text holds only if the context is read
        // after the throw, not copied beforehand.
        context = "error al decodificar imagen";
        throw std::bad_alloc();
      },
      context);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text(), "error al decodificar imagen: out of memory");
  EXPECT_TRUE(failed.error().memoryShortage());

  const Status bare = catchOutOfMemory([]() -> Status { throw std::bad_alloc(); });
  ASSERT_FALSE(bare.ok());
  EXPECT_EQ(bare.error().text(), "out of memory");
  EXPECT_TRUE(bare.error().memoryShortage());
}

TEST(CatchOutOfMemory, WhatTheStepReturnsPassesUnchanged) {
  const Result<std::string> value = catchOutOfMemory([] { return Result<std::string>("foto"); });
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "foto");
  // The context must not appear here: a failure that the step returns keeps its own text.
  const Status failure = catchOutOfMemory([] { return Status(Error("write f: disk full")); }, "x");
  ASSERT_FALSE(failure.ok());
  EXPECT_EQ(failure.error().text(), "write f: disk full");
  EXPECT_FALSE(failure.error().memoryShortage());
}

}  // namespace
}  // namespace imgb64

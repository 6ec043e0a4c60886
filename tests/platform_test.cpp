// What the platform layer promises alike on every system.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support.h"

using namespace testing_support;

// The reason told is that of the last failure, whichever failed last: a call of the platform (on
// Windows worded by the system) or the C library, which sets errno alone.
TEST(Platform, FailureReasonIsThatOfTheLastFailure) {
  ScratchDir dir;
  write_file(dir / "file", "a file where a folder would be\n");
  const std::string below_a_file = dir / "file/below";
  ASSERT_FALSE(modalyx::make_folder(below_a_file.c_str()));
  const std::string platform_reason = modalyx::failure_reason();
  EXPECT_NE("", platform_reason);

  errno = ENOSPC;  // as a write of the C library that failed after it
  EXPECT_STREQ(std::strerror(ENOSPC), modalyx::failure_reason());

  ASSERT_FALSE(modalyx::make_folder(below_a_file.c_str()));
  EXPECT_EQ(platform_reason, modalyx::failure_reason());
}

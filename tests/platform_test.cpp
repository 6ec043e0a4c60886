// What the platform layer promises alike on every system.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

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

#ifndef _WIN32
// A non-blocking pipe whose reader is slow takes a record in parts: a full pipe is waited out,
// never taken for a failure, and every byte arrives in order.
TEST(Platform, WriteAtOnceWaitsForASlowReader) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(0, fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK));
  std::FILE *out = fdopen(fds[1], "w");
  ASSERT_NE(nullptr, out);
  std::string record;
  for (int i = 0; record.size() < 300000; ++i) record += "{\"report\":\"r" + std::to_string(i) + ".out\"}\n";
  std::string arrived;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pipe is full by now
    char chunk[512];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) {
      arrived.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  bool written = modalyx::write_at_once(out, record.data(), record.size()) &&
                 modalyx::write_at_once(out, record.data(), record.size());
  int reason = errno;
  std::fclose(out);
  reader.join();
  close(fds[0]);
  EXPECT_TRUE(written) << std::strerror(reason);
  EXPECT_EQ(2 * record.size(), arrived.size());
  EXPECT_TRUE(arrived == record + record);
}
#endif

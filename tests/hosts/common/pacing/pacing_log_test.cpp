// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "hosts/common/pacing/pacing_log.h"
#include "support/scratch_dir.h"

namespace vex::hosts {
namespace {

TEST(PacingLog, MedianIsSignedAndP99IsTheSizeOfTheWorstPercent) {
    PacingLog log;
    // 98 samples of +1 ms, one of -30 ms, one of +20 ms: the median stays at +1 ms while the
    // 99th percentile of the sizes reaches the second largest, 20 ms.
    for (int i = 0; i < 98; ++i) log.add(1'000'000);
    log.add(-30'000'000);
    log.add(20'000'000);
    EXPECT_EQ(log.median_ns(), 1'000'000);
    EXPECT_EQ(log.p99Magnitude_ns(), 20'000'000);
}

TEST(PacingLog, EmptyLogReadsZeroAndWritesOneLineASample) {
    PacingLog log;
    EXPECT_EQ(log.median_ns(), 0);
    EXPECT_EQ(log.p99Magnitude_ns(), 0);
    log.add(-5);
    log.add(7);
    const vex::test::ScratchDir scratch;
    const std::string path = (scratch / "pacing.txt").string();
    std::string error;
    ASSERT_TRUE(log.write(path, error)) << error;
    std::ifstream in(path);
    long long a = 0, b = 0;
    in >> a >> b;
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, 7);
    std::remove(path.c_str());
    EXPECT_FALSE(log.write("/nonexistent-dir/x/pacing.txt", error));
    EXPECT_NE(error.find("/nonexistent-dir/x/pacing.txt"), std::string::npos);
}

}  // namespace
}  // namespace vex::hosts

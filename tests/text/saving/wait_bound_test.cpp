// The allowance of a save's waits: every wait of the thread while it lives takes from one 10 s, whatever allowances
// are set inside it (which only name the file waited for); without one, a wait is bounded by itself. (The waits themselves, for leases kept, given up and
// turned into others, are shown through the program in tests/app/save_lease_test.cpp.)

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "text/saving/file_io.h"
#include "text/saving/wait_bound.h"

namespace vor {
namespace {

constexpr int64_t kLong = 60000;

TEST(WaitBoundTest, EveryWaitTakesFromTheOutermostAllowanceAndNoneOutlastsWhatItLeaves) {
    EXPECT_EQ(TVorWaitAllowance::Left(kLong), kLong);
    {
        const TVorWaitAllowance save("/tmp/a.txt");
        EXPECT_EQ(TVorWaitAllowance::Left(kLong), fileio::kLeaseWaitMilliseconds);
        {
            // A step of the save sets its own: the save's goes on counting, the step names the file it waits for.
            const TVorWaitAllowance step("/tmp/b.txt");
            EXPECT_EQ(TVorWaitAllowance::FileName(), "/tmp/b.txt");
            const TVorWait wait(kLong);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(wait.Over());
        }
        EXPECT_EQ(TVorWaitAllowance::FileName(), "/tmp/a.txt");
        const int64_t left = TVorWaitAllowance::Left(kLong);
        EXPECT_LE(left, fileio::kLeaseWaitMilliseconds - 300);
        EXPECT_GT(left, fileio::kLeaseWaitMilliseconds - 3000);
        // A wait that may last less by itself lasts that.
        EXPECT_EQ(TVorWaitAllowance::Left(200), 200);
        // Another thread's waits are its own.
        int64_t elsewhere = -1;
        std::thread([&elsewhere] { elsewhere = TVorWaitAllowance::Left(kLong); }).join();
        EXPECT_EQ(elsewhere, kLong);
    }
    EXPECT_EQ(TVorWaitAllowance::Left(kLong), kLong);
    EXPECT_EQ(TVorWaitAllowance::FileName(), "");
}

TEST(WaitBoundTest, TimeSpentOutsideAnyWaitTakesNothing) {
    const TVorWaitAllowance save("/tmp/a.txt");
    // A question's time, the writing's, a try that got the file at once: no wait was made.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(TVorWaitAllowance::Left(kLong), fileio::kLeaseWaitMilliseconds);
    {
        const TVorWait wait(kLong);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const int64_t afterWait = TVorWaitAllowance::Left(kLong);
    EXPECT_LE(afterWait, fileio::kLeaseWaitMilliseconds - 100);
    // Again between waits: what is left stays as the wait left it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(TVorWaitAllowance::Left(kLong), afterWait);
}

}  // namespace
}  // namespace vor

// The engine's own allocations failing: the window, the two buffers and the password copy. The
// executable is linked with --wrap=malloc and --wrap=calloc; the seam stands for a machine out of
// memory, which no input can bring about. LeakSanitizer fails the executable on anything left.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/unzip_native/engine_fixture.h"

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);

namespace {
int allocationsBeforeFailure = -1;  // -1: never fail
int allocationsSeen = 0;

bool FailThisOne()
{
    return allocationsBeforeFailure >= 0 && allocationsSeen++ == allocationsBeforeFailure;
}
}  // namespace

extern "C" void *__wrap_malloc(size_t size)
{
    return FailThisOne() ? nullptr : __real_malloc(size);
}

extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    return FailThisOne() ? nullptr : __real_calloc(count, size);
}

namespace {
// Each allocation of a run fails in turn: "Insufficient memory", result 2, nothing created and
// nothing left open; from the first allocation the run does not need on, it succeeds.
TEST(OutOfMemory, EachAllocationOfTheRunFails)
{
    ScratchDir root;
    std::string dest = root / "out";
    mkdir(dest.c_str(), 0700);
    std::string archive = root / "m.zip";
    WriteFile(archive, BuildZip({StoredEntry("a.txt", "alpha")}));
    UnzipOptions options = Options(archive, dest.c_str());
    options.hasPassword = 1;  // the copy of the password is an allocation of its own
    options.password = "pw";
    int failures = 0;
    for (int failAt = 0; failAt < 10; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt));
        allocationsSeen = 0;
        allocationsBeforeFailure = failAt;
        RunRecord run = RunEngine(options);
        allocationsBeforeFailure = -1;
        ExpectCleanOutcome(run);
        if (run.result == 0) {
            EXPECT_EQ(ReadFile(dest + "/a.txt"), "alpha");
            break;
        }
        ++failures;
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0], "Insufficient memory");
        EXPECT_TRUE(ListFiles(dest).empty());
    }
    EXPECT_EQ(failures, 5) << "the window, the read, input and output buffers, the password copy";
}
}  // namespace

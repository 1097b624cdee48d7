/* The decoder when memory for a code table runs out (native build only). The test executable is
   linked with --wrap=malloc: the seam stands for an allocation failure, which no real input can
   bring about. Only the decoder calls malloc directly; the harness allocates with new. */
#include <stdlib.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/inflate/bit_writer.h"
#include "tests/inflate/inflate_harness.h"

extern "C" void *__real_malloc(size_t size);

namespace {
int mallocsBeforeFailure = -1;  /* -1: never fail */
int mallocsSeen = 0;
}  // namespace

extern "C" void *__wrap_malloc(size_t size)
{
    if (mallocsBeforeFailure >= 0) {
        if (mallocsSeen++ == mallocsBeforeFailure)
            return nullptr;
    }
    return __real_malloc(size);
}

namespace {

InflateRun RunFailing(const Bytes &stream, int failAt)
{
    mallocsSeen = 0;
    mallocsBeforeFailure = failAt;
    InflateRun r = RunInflate(stream, 28672);
    mallocsBeforeFailure = -1;
    return r;
}

/* Each table allocation of a dynamic block fails in turn: INFLATE_NO_MEMORY and the message on the
   standard error stream; the tables allocated before are freed (LeakSanitizer fails the
   executable otherwise). Beyond the allocations the stream needs, it decodes. Fixed blocks use
   the fixed tables built once in static storage: they decode while every allocation fails. */
TEST(InflateMemory, EveryTableAllocationFails)
{
    Bytes text;
    for (int i = 0; i < 3000; i++)
        text.push_back((unsigned char)("memory for code tables "[i % 23]));
    static const struct {
        const char *name;
        int strategy;
        int allocations;  /* tables per block: fixed none, dynamic 3 (code-length code, both codes) */
    } cases[] = {{"fixed block", Z_FIXED, 0}, {"dynamic block", Z_DEFAULT_STRATEGY, 3}};
    for (const auto &c : cases) {
        Bytes stream = ZlibDeflate(text, 6, c.strategy);
        for (int failAt = 0; failAt < c.allocations; failAt++) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(failAt) + " fails");
            testing::internal::CaptureStderr();
            InflateRun r = RunFailing(stream, failAt);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(INFLATE_NO_MEMORY, r.result);
            EXPECT_EQ("\n*** inflate out of memory *** ", err);
        }
        InflateRun r = RunFailing(stream, c.allocations);
        EXPECT_EQ(INFLATE_DONE, r.result) << c.name;
        EXPECT_TRUE(r.output == text) << c.name;
    }
}

}  // namespace

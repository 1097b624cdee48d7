// Paths of the stub fixtures and the payload's configured version.
#include "tests/shellext/stub_fixtures.h"

#include <stdio.h>

#include "common/product.h"
#include "tests/support/helper_process.h"

std::string StubFixture(const char *kind)
{
    return BesideTests(std::string("stubs\\") + kind + "\\" + STUB_FILE_NAME);
}

static void ParseVersion(DWORD *ms, DWORD *ls)
{
    // Parts that sscanf does not reach stay 0, so a shorter setting still gives defined values.
    unsigned a = 0, b = 0, c = 0, d = 0;
    sscanf(TK_STUB_VERSION, "%u.%u.%u.%u", &a, &b, &c, &d);
    *ms = (a << 16) | b;
    *ls = (c << 16) | d;
}

DWORD PayloadVersionMs()
{
    DWORD ms, ls;
    ParseVersion(&ms, &ls);
    return ms;
}

DWORD PayloadVersionLs()
{
    DWORD ms, ls;
    ParseVersion(&ms, &ls);
    return ls;
}

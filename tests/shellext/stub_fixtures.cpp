// Paths of the stub fixtures and the payload's configured version.
#include "tests/shellext/stub_fixtures.h"

#include <stdio.h>

#include "common/product.h"

std::string StubFixture(const char *kind)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path = exe;
    return path.substr(0, path.find_last_of('\\') + 1) + "stubs\\" + kind + "\\" + STUB_FILE_NAME;
}

static void ParseVersion(DWORD *ms, DWORD *ls)
{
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

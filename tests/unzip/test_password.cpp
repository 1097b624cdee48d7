// The engine's default password in the test executables: linked in place of
// unzip/default_password.cpp, so that the default-password path runs whatever the build configures.
#include "unzip/unzip.h"

const char *DefaultPassword(void)
{
    return TK_TEST_DEFAULT_PASSWORD;
}

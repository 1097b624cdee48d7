/* The default password for encrypted entries, alone in its file: a program links this one (the
   build setting TK_DEFAULT_PASSWORD, passed in as its byte values), a test links its own. */
#include <stddef.h>

#include "unzip/unzip.h"

#ifdef TK_DEFAULT_PASSWORD_BYTES
static const unsigned char defaultPassword[] = {TK_DEFAULT_PASSWORD_BYTES 0};
const char *DefaultPassword(void)
{
    return (const char *)defaultPassword;
}
#else
const char *DefaultPassword(void)
{
    return NULL;
}
#endif

/* The host build's LoadMessage: the program's string table compiled in from res/strings.inc. */
#include <string.h>

#include "unzip/platform_host.h"

const int MESSAGE_MAX_CHARS = 512;
const int MESSAGE_BUFFER_CHARS = 516;

namespace {
struct StringText {
    unsigned id;
    const char *text;
};
#define STRING_TEXT(name, id, text) {id, text},
const StringText stringTexts[] = {
#include "strings.inc"
};
#undef STRING_TEXT

const char *FindText(unsigned id)
{
    for (const StringText &entry : stringTexts)
        if (entry.id == id)
            return entry.text;
    return NULL;
}

char resultBuffers[3][MESSAGE_BUFFER_CHARS];
int nextBuffer;
}  // namespace

/* As the Win32 LoadMessage: a text beginning with "!" continues with the next id; three results
   stay valid at a time; an unknown id gives an empty text. */
const char *LoadMessage(unsigned id)
{
    char *result = resultBuffers[nextBuffer];
    nextBuffer = (nextBuffer + 1) % 3;
    result[0] = '\0';
    size_t length = 0;
    for (;;) {
        const char *text = FindText(id);
        if (!text)
            return result;
        int fragment = text[0] == '!';
        size_t textLength = strlen(text) - (size_t)fragment;
        if (length + textLength > MESSAGE_MAX_CHARS)
            return result;
        memcpy(result + length, text + fragment, textLength + 1);
        length += textLength;
        if (!fragment)
            return result;
        ++id;
    }
}

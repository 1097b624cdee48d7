/* The names of the string resources: one enumerator per row of strings.inc, whose value is the
   resource id. Code says the name, never the number. The ids double as result codes where a
   routine returns the message it has shown (the companion copy, the install-folder dialog). */
#ifndef TK_STRING_IDS_H
#define TK_STRING_IDS_H

enum StringId {
#define STRING_TEXT(name, id, text) name = id,
#include "strings.inc"
#undef STRING_TEXT
};

#endif

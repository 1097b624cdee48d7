// The run-wide setup state and its initial values.
#include "setup/setup_state.h"

#include <string.h>

SetupState setupState = {};

namespace {
struct InitialSuggestion {
    InitialSuggestion() { ResetSetupState(); }
} initialSuggestion;
}

void ResetSetupState()
{
    memset(&setupState, 0, sizeof setupState);
    lstrcpynA(setupState.suggestedDir, "C:\\Tarvik", sizeof setupState.suggestedDir);
}

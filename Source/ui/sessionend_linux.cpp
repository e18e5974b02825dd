/*
 * Implements both calls as no-ops, so that callers need no platform check.
 */
#include "sessionend.h"

void askSessionToWait (void*, const std::wstring&) {}

void letSessionEnd (void*) {}

/*
 * Sets no scale here, leaving the framework's global factor untouched.
 */
#include "displayscale.h"

void applyDesktopScale() {}

#include "installerapplication.h"

START_JUCE_APPLICATION (installerApplication)

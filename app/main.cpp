/*
 * The framework macro creates the application object and runs its event loop.
 */
#include "app/zelvo_nam_standalone_app.h"

START_JUCE_APPLICATION(ZelvoNAMStandaloneApp)

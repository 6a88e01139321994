/*
 * Core code that calls up into the app folder through App.h.
 */
#include "App.h"
int ReadsApp() { return App(); }

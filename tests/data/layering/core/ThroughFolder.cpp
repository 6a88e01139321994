/*
 * Core code that reaches the dlg folder by including Dialog.h directly.
 */
#include "Dialog.h"
int ThroughFolder() { return Dialog(); }

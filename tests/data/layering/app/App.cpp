/*
 * Returns 3, adding Dialog()'s 2 to Good()'s 1 across both folders.
 */
#include "App.h"
#include "Dialog.h"
#include "Good.h"
int App() { return Dialog() + Good(); }

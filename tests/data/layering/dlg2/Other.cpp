/*
 * Code in dlg2 that calls into dlg, a folder beside it.
 */
#include "Dialog.h"
int Other() { return Dialog(); }

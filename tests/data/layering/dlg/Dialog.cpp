/*
 * Supplies the constant 2 that its callers return or add to.
 */
#include "Dialog.h"
int Dialog() { return 2; }

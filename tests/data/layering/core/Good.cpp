/*
 * Returns a constant and calls nothing in the other folders.
 */
#include "Good.h"
int Good() { return 1; }

/*
 * Core code that reaches the message box only through Inline.h's Warn().
 */
#include "Inline.h"
void ThroughInline() { Warn(); }

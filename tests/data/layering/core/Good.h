/*
 * Declares Good(), pulling in only the toolkit's string header.
 */
#pragma once
#include <wx/string.h>
int Good();

/*
 * Declares Dialog() and brings wx/dialog.h into each file including it.
 */
#pragma once
#include <wx/dialog.h>
int Dialog();

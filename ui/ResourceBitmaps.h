// The built-in pictures (see BuiltinResources.h) as toolkit bitmaps and icons.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

// The built-in picture of that name as a bitmap; an invalid bitmap when
// there is no such picture or it cannot be decoded.
wxBitmap ResourceBitmap(const char* name);
// The program icon in its three sizes ("programicon16", "programicon",
// "programicon48"); sizes that are missing are left out.
wxIconBundle ProgramIcons();

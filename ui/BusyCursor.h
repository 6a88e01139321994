// The program's busy cursor, for every window library.
#pragma once

#include <wx/cursor.h>
#include <wx/utils.h>

// The cursor every busy indication passes to the toolkit: the one the
// application set with SetAppBusyCursor, else the stock wait cursor.
const wxCursor* AppBusyCursor();
// Set once at start-up; the cursor must outlive every later use (null
// returns to the stock wait cursor).
void SetAppBusyCursor(const wxCursor* cursor);

// A busy cursor for the life of the object, with the program's cursor.
class AppBusy {
public:
    AppBusy() : busy_(AppBusyCursor()) {}
private:
    wxBusyCursor busy_;
};

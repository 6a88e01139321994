// One two-line element set as text.
#pragma once

#include <wx/string.h>

// A plain record: the name line and both element lines, each as read with
// leading and trailing blanks and tabs removed. Copied by value wherever it is
// passed or stored. Nothing here checks the lines; Norad::SetTLE does.
struct TLEData {
    wxString name;
    wxString line1;
    wxString line2;
};

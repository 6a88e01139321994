// A header-only core header that opens a message box.
#pragma once
#include <wx/msgdlg.h>
inline void Warn() { wxMessageBox("x"); }

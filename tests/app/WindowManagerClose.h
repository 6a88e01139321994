// The window manager's close of a window (WM_DELETE_WINDOW), as the close
// box or Alt+F4 sends it, from a display connection of the test's own.
#pragma once

class wxWindow;

// False when the message could not be sent (no X11 display).
bool SendWindowManagerClose(wxWindow* window);

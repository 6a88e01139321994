// Scheduling of the program's background threads.
#pragma once

// Background work runs at this nice value or lower in priority.
constexpr int kBackgroundNice = 10;

// Lowers the calling thread (only it: on Linux the nice value belongs to a
// thread) to kBackgroundNice unless it already runs at that or lower, so
// that when every core is busy drawing or reading, the UI thread and the
// display server are still served at once. Threads the caller starts later
// inherit the value. Idempotent; never raises a priority; does nothing where
// the system refuses.
void LowerThisThreadPriority();

// The calling thread's nice value (0 for a normal thread; -20..19).
int ThisThreadNice();

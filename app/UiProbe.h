// A probe of the UI thread's answers for timing the program from outside,
// off unless the environment variable PBF_UI_PROBE names a file.
//
// On the UI thread a timer ticks every 5 ms; a tick that comes late shows
// how long the thread was kept from its event loop (its longest block,
// overall and per named phase). The probe writes its report (see
// FormatReport in UiGapLog.h: "key=value" lines with numbers in the C
// locale's form) to that file, replacing it through a temporary file:
// once a second, when asked, and when the program ends. Besides the
// blocks it gives the peak and current resident memory (vm_hwm_kb,
// vm_rss_kb), the main window's status bar fields (status0...), whether a
// busy cursor is up (busy), and the wall-clock time (ms since the epoch)
// after the last paint of a window of at least a quarter of the main
// window's size (last_paint_end_wall_ms; 0 before any), and whether the
// start-up has ended, the files named on the command line opened
// (startup_done).
//
// Asked from outside: SIGUSR1 writes the report at the next tick with
// "answered" counting the SIGUSR1s received (a reply shows the UI thread is
// free); SIGUSR2 starts a new phase named by the first line of
// "<file>.phase" (at most 200 bytes read).
//
// With PBF_UI_PROBE_HEAP=1 each report written while the program runs also
// gives the C library's heap (see HeapMemory::Report): what is in use, what
// is free but held, per arena. Reading it takes each arena's lock in turn,
// so it is off by default.
#pragma once

namespace UiProbe {

// Starts the probe when PBF_UI_PROBE is set and not empty; otherwise does
// nothing at all. Call once, on the UI thread, with the application object
// running.
void StartFromEnvironment();

// Marks the start-up as ended (see startup_done above). Any thread.
void MarkStartupDone();

// Writes the last report (with "exited=1") and stops the probe; nothing
// when it is not running. Call on the UI thread before the application
// object goes.
void Stop();

}  // namespace UiProbe

// Bookkeeping of the UI-thread probe (UiProbe): the gaps between the ticks
// of a repeating timer beyond its period, i.e. how long the thread that runs
// the timer was kept from its event loop, overall and per named phase, and
// the report the probe writes. No window code: tested without a display.
#pragma once

#include <string>
#include <utility>
#include <vector>

class UiGapLog {
public:
    // A phase: from one StartPhase to the next (or to the end of the run).
    struct Phase {
        std::string name;
        double startMs = 0.0;    // clock of Tick, ms
        double endMs = 0.0;      // set when the next phase starts
        double longestMs = 0.0;  // longest block within the phase, ms
    };

    // periodMs: the timer's period in ms (> 0; other values are taken as 1).
    // The first phase, "start", begins at startMs.
    UiGapLog(double periodMs, double startMs);

    // Records a tick at nowMs (ms on a steady clock, not before the last
    // tick; an earlier time counts as no gap). Returns the block, the time
    // since the last tick less the period, at least 0.
    double Tick(double nowMs);

    // Closes the running phase at nowMs and starts one named name (any
    // text; line breaks are replaced with spaces when written).
    void StartPhase(const std::string& name, double nowMs);

    double PeriodMs() const { return periodMs; }
    double LongestMs() const { return longestMs; }
    double LongestAtMs() const { return longestAtMs; }  // when the longest block ended
    const Phase& Current() const { return current; }
    const std::vector<Phase>& Done() const { return done; }

private:
    double periodMs;
    double lastTickMs;
    double longestMs = 0.0;
    double longestAtMs = 0.0;
    Phase current;
    std::vector<Phase> done;
};

// A number with one decimal ("12.5", "-0.3", "0.0"), whatever the locale;
// "nan" or "inf" for those.
std::string FormatMs(double ms);

// The report the probe writes: one "key=value" line each (line breaks and
// tabs in keys and values replaced by spaces, other control characters
// left out), first the pairs given in their order,
// then the log's "period_ms", "longest_block_ms", "longest_block_at_ms",
// the current phase as "phase", "phase_start_ms", "phase_longest_block_ms",
// and a "done_phase" line per finished phase ("<longest ms> <start ms>
// <end ms> <name>"). Times are those given to the log.
std::string FormatReport(const UiGapLog& log,
                         const std::vector<std::pair<std::string, std::string>>& head);

// The value after "<key>:" in the text of /proc/self/status (e.g. "VmHWM"
// gives the peak resident size), in kB; -1 when the key is missing or its
// value is no number.
long long StatusKb(const std::string& statusText, const std::string& key);

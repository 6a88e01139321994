/*
 * Measures how late periodic ticks arrive and reports it as key=value lines. Tick turns each delay
 * into a block length and keeps the longest, overall and for the current phase; StartPhase files
 * that phase and opens the next; FormatReport prints the result. No clock is read here, so callers
 * must pass times on one scale. StatusKb stands apart and picks a number out of status text.
 */
#include "UiGapLog.h"

#include <charconv>
#include <cmath>
#include <cstdint>

// A period that is zero, negative or NaN becomes 1 ms.
UiGapLog::UiGapLog(double periodMs_, double startMs)
    : periodMs(periodMs_ > 0.0 ? periodMs_ : 1.0), lastTickMs(startMs)
{
    current.name = "start";
    current.startMs = startMs;
}

double UiGapLog::Tick(double nowMs)
{
    // With a period of 50, a last tick at 1000 and this one at 1180, the block is 130. The negated
    // test below also turns NaN into 0.
    double block = nowMs - lastTickMs - periodMs;
    if (!(block > 0.0)) block = 0.0;
    // A time that runs backwards does not move the last tick, so the same stretch is not counted
    // twice.
    if (nowMs > lastTickMs) lastTickMs = nowMs;
    if (block > longestMs) {
        longestMs = block;
        longestAtMs = nowMs;
    }
    if (block > current.longestMs) current.longestMs = block;
    return block;
}

void UiGapLog::StartPhase(const std::string& name, double nowMs)
{
    current.endMs = nowMs;
    // Filed before the reset. The last tick is left alone, so a block that spans the change counts
    // in full for the new phase.
    done.push_back(current);
    current = Phase();
    current.name = name;
    current.startMs = nowMs;
}

std::string FormatMs(double ms)
{
    if (std::isnan(ms)) return "nan";
    if (std::isinf(ms)) return ms > 0 ? "inf" : "-inf";
    // Rounded to whole tenths first: 12.34 gives 123 and prints as 12.3, and -0.04 gives 0 and
    // prints without a minus.
    const double tenths = std::round(ms * 10.0);
    if (std::fabs(tenths) > 9e17) return "inf";
    const auto t = static_cast<std::int64_t>(tenths);
    const std::int64_t a = t < 0 ? -t : t;
    return std::string(t < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

namespace {

// Line breaks and tabs as spaces; other control characters (a status
// field may hold a NUL) left out.
std::string OneLine(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c == '\n' || c == '\r' || c == '\t')
            out += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

}  // namespace

std::string FormatReport(const UiGapLog& log,
                         const std::vector<std::pair<std::string, std::string>>& head)
{
    std::string out;
    const auto line = [&](const std::string& key, const std::string& value) {
        out += OneLine(key) + "=" + OneLine(value) + "\n";
    };
    for (const auto& [key, value] : head) line(key, value);
    line("period_ms", FormatMs(log.PeriodMs()));
    line("longest_block_ms", FormatMs(log.LongestMs()));
    line("longest_block_at_ms", FormatMs(log.LongestAtMs()));
    line("phase", log.Current().name);
    line("phase_start_ms", FormatMs(log.Current().startMs));
    line("phase_longest_block_ms", FormatMs(log.Current().longestMs));
    // The name goes last because it may contain spaces; the three numbers before it can still be
    // split off.
    for (const UiGapLog::Phase& p : log.Done())
        line("done_phase", FormatMs(p.longestMs) + " " + FormatMs(p.startMs) + " " +
                               FormatMs(p.endMs) + " " + p.name);
    return out;
}

long long StatusKb(const std::string& statusText, const std::string& key)
{
    const std::string want = key + ":";
    std::size_t pos = 0;
    while (pos < statusText.size()) {
        std::size_t end = statusText.find('\n', pos);
        if (end == std::string::npos) end = statusText.size();
        // Compared only at the start of a line and with the colon, so a longer key with the same
        // beginning does not match.
        if (statusText.compare(pos, want.size(), want) == 0) {
            std::size_t p = pos + want.size();
            while (p < end && (statusText[p] == ' ' || statusText[p] == '\t')) ++p;
            long long kb = -1;
            // Parsing stops at the first character that is no digit, so "1234 kB" gives 1234. No
            // number, or one too large, gives -1.
            const auto [next, ec] = std::from_chars(statusText.data() + p, statusText.data() + end, kb);
            if (ec != std::errc() || next == statusText.data() + p) return -1;
            return kb;
        }
        pos = end + 1;
    }
    return -1;
}

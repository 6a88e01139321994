// Locale-independent number conversion.
//
// The program sets the user's locale for its windows, and the C library's
// conversions follow it: under a comma-decimal locale "1.5" would read as 1
// and 1.5 would be written "1,5". Every file reader and writer converts
// numbers through these functions instead, which always use the "C"
// conventions ('.' as decimal point, no grouping) whatever the process or
// thread locale is. They are thread-safe.
#pragma once

#include <cstdarg>
#include <string>

namespace cnum {

// strtod's grammar and result (decimal, hex, "inf", "nan"), in the "C" locale.
// *end (when not null) is set past the last character used, or to s when no
// number was read. Overflow gives +-HUGE_VAL and sets errno to ERANGE.
double StrToD(const char* s, char** end);

// strtoll's grammar and result in the "C" locale (base 0, 2..36).
long long StrToLL(const char* s, char** end, int base);

// snprintf in the "C" locale. Never fails: an invalid format gives "".
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* fmt, va_list args);

} // namespace cnum

#include "CNumbers.h"

#include <charconv>
#include <system_error>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace cnum {
namespace {

locale_t CLocale()
{
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (!l)
            throw std::runtime_error("cannot create the C locale");
        return l;
    }();
    return loc;
}

// Switches the calling thread to the C locale for one conversion.
class CLocaleScope {
public:
    CLocaleScope() : old(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(old); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
private:
    locale_t old;
};

} // namespace

double StrToD(const char* s, char** end)
{
    // Fast path for the plain decimal numbers that fill data files;
    // from_chars is locale-free and rounds exactly as strtod does. Anything
    // else (hex, inf, nan, overflow) goes to strtod_l for its full grammar.
    const char* p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* start = p;
    if (*p == '+')
        ++start, ++p;
    else if (*p == '-')
        ++p;
    if ((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')) {
        if (!(*p == '0' && (p[1] == 'x' || p[1] == 'X'))) {
            const char* q = p;
            while ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '+' || *q == '-')
                ++q;
            double v = 0.0;
            auto r = std::from_chars(start, q, v, std::chars_format::general);
            // A lone "+" before a sign ("+-1") is not a number for strtod.
            if (r.ec == std::errc() && !(start != s && start[-1] == '+' && *start == '-')) {
                if (end)
                    *end = const_cast<char*>(r.ptr);
                return v;
            }
        }
    }
    return strtod_l(s, end, CLocale());
}

long long StrToLL(const char* s, char** end, int base)
{
    return strtoll_l(s, end, base, CLocale());
}

std::string VFormat(const char* fmt, va_list args)
{
    CLocaleScope scope;
    char buf[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = VFormat(fmt, args);
    va_end(args);
    return s;
}

} // namespace cnum

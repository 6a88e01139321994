#include "CNumbers.h"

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

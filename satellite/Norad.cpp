// Element-set parsing, epoch and sidereal time of Norad.
#include "Norad.h"

#include "CNumbers.h"
#include "NumberHelpers.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// The line as plain ASCII, one byte per character so that columns stay put;
// anything outside ASCII becomes '\x7f', which no field accepts.
std::string AsciiColumns(const wxString& line)
{
    std::string out;
    out.reserve(line.length());
    for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
        const wxUniChar c = *it;
        out.push_back(c.IsAscii() ? static_cast<char>(c.GetValue()) : '\x7f');
    }
    return out;
}

// Columns first..last (1-based, inclusive).
std::string Cols(const std::string& s, size_t first, size_t last)
{
    // Cols(l1, 19, 32) takes 14 characters from offset 18. substr throws when the start is past
    // the end, so callers pass 69 characters or pad first.
    return s.substr(first - 1, last - first + 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional blanks, optional sign, digits with at most one
// point (at least one digit), optional trailing blanks.
bool ReadNumber(const std::string& field, double& out)
{
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    const size_t start = i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    int digits = 0, points = 0;
    for (; i < field.size() && !IsBlank(field[i]); ++i) {
        if (IsDigit(field[i]))
            ++digits;
        else if (field[i] == '.' && points == 0)
            ++points;
        else
            return false;
    }
    // A blank inside the number ends the first scan, so "12 34" is caught here rather than read as
    // 12.
    for (; i < field.size(); ++i)
        if (!IsBlank(field[i]))
            return false;
    if (digits == 0)
        return false;
    out = cnum::StrToD(field.c_str() + start, nullptr);
    return std::isfinite(out);
}

// A signed integer; an all-blank field reads as 0.
bool ReadInt(const std::string& field, int& out)
{
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    if (i == field.size()) {
        out = 0;
        return true;
    }
    const size_t start = i;
    if (field[i] == '+' || field[i] == '-')
        ++i;
    const size_t digitStart = i;
    while (i < field.size() && IsDigit(field[i]))
        ++i;
    if (i == digitStart)
        return false;
    for (; i < field.size(); ++i)
        if (!IsBlank(field[i]))
            return false;
    // The field has passed as sign and digits; the widest one read here has two columns, so the
    // cast to int cannot overflow.
    out = static_cast<int>(cnum::StrToLL(field.c_str() + start, nullptr, 10));
    return true;
}

// Digits after an assumed decimal point ("0006703" -> 0.0006703); leading
// blanks and tabs skipped; an all-blank field reads as 0.
bool ReadAssumedPoint(const std::string& field, double& out)
{
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    std::string text = "0.";
    // Once digits begin, a later blank fails too: "12 " is refused, not taken as 0.12. With no
    // digits the text stays "0." and gives 0.
    for (; i < field.size(); ++i) {
        if (!IsDigit(field[i]))
            return false;
        text.push_back(field[i]);
    }
    out = cnum::StrToD(text.c_str(), nullptr);
    return true;
}

// A mantissa with its sign column: ' ', '+' or '-' then the digits.
bool ReadMantissa(const std::string& field, double& out)
{
    // field must not be empty. A tab counts as a plus; "-11606" gives -0.11606, which the caller
    // scales by the power of ten from the next two columns.
    const char sign = field[0];
    if (sign != ' ' && sign != '+' && sign != '-' && sign != '\t')
        return false;
    double v = 0;
    if (!ReadAssumedPoint(field.substr(1), v))
        return false;
    out = sign == '-' ? -v : v;
    return true;
}

// 10 to the power n by repeated multiplication (one division for n < 0).
double PowerOfTen(int n)
{
    double p = 1.0;
    const int count = n < 0 ? -n : n;
    for (int i = 0; i < count; ++i)
        p *= 10.0;
    return n < 0 ? 1.0 / p : p;
}

wxString TrimRightBlanks(const wxString& s)
{
    size_t end = s.length();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t'))
        --end;
    return s.Left(end);
}

} // namespace

// Days from 1970-01-01 to the given Gregorian date. The year is counted from March, so the leap
// day comes last and needs no special case. For 2000-01-01, y becomes 1999, era 4, yoe 399, doy
// 306 and doe 146037, giving 10957.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Subtracting 399 turns the truncating division into a floor for negative years, which keeps
    // yoe within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

const char* NoradStatusText(int status)
{
    switch (status) {
    case NORAD_OK: return "";
    case NORAD_MEAN_ECCENTRICITY: return "Mean eccentricity out of range: the element set cannot be propagated to this time.";
    case NORAD_MEAN_MOTION: return "Mean motion is not positive: the element set cannot be propagated to this time.";
    case NORAD_PERTURBED_ECCENTRICITY: return "Eccentricity with periodic terms out of range: the orbit is not physical at this time.";
    case NORAD_SEMILATUS_RECTUM: return "Semi-latus rectum is negative: the orbit is not physical at this time.";
    case NORAD_NOT_FINITE: return "The orbit model gave a non-finite position at this time.";
    case NORAD_DECAYED: return "The satellite has decayed: its orbit passes below the earth's surface at this time.";
    case NORAD_NO_ELEMENTS: return "No valid element set to propagate.";
    default: return "Unknown orbit propagation error.";
    }
}

// Builds the designator from columns 10 to 17: "98067A" becomes "1998-067A". Years 00 to 50 get
// 20, later ones 19. The padding of 17 blanks lets Cols work on a short line without throwing.
wxString TLEDesignator(const wxString& line1)
{
    // The launch year and piece are text for the designator; a blank or
    // unreadable year counts as 0 (20xx), as a plain integer read gives.
    const std::string l1 = AsciiColumns(line1.Mid(0, 17)) + std::string(17, ' ');
    int launchYear = 0;
    if (!ReadInt(Cols(l1, 10, 11), launchYear))
        launchYear = static_cast<int>(cnum::StrToLL(Cols(l1, 10, 11).c_str(), nullptr, 10));
    return TrimRightBlanks((launchYear <= 50 ? wxString("20") : wxString("19")) + line1.Mid(9, 2)
                           + "-" + line1.Mid(11, 6));
}

// Sums the digits of the first 68 columns, a minus sign counting 1 and other characters 0, and
// compares the sum's last digit with column 69: a sum of 247 needs a 7.
bool TLEChecksumOK(const wxString& line)
{
    if (line.length() != 69)
        return false;
    int sum = 0;
    for (size_t i = 0; i < 68; ++i) {
        const wxUniChar c = line[i];
        if (c >= '0' && c <= '9')
            sum += static_cast<int>(c.GetValue() - '0');
        else if (c == '-')
            sum += 1;
    }
    const wxUniChar last = line[68];
    if (!(last >= '0' && last <= '9'))
        return false;
    return sum % 10 == static_cast<int>(last.GetValue() - '0');
}

Norad::Norad()
{
    deepSpace = 0;
    bstarExponent = nddotExponent = 0;
    xmo = xnodeo = omegao = eo = xincl = xno = xndt2o = xndd6o = bstar = 0;
    x = y = z = xdot = ydot = zdot = 0;
    epoch = 0;
    ds50 = 0;

    // Some literals here depend on others: ck2 is xj2 / 2, ck4 is -3/8 of xj4, and s is 1 + s0 /
    // xkmper. Change them together, or the constants no longer agree.
    ck2 = 5.41308e-4;
    ck4 = 6.2098875e-7;
    e6a = 1.0e-6;
    s = 1.0122292801892716;
    tothrd = 2.0 / 3.0;
    xj3 = -2.53881e-6;
    xke = 0.0743669161;
    xkmper = 6378.135;
    xmnpda = 1440.0;
    ae = 1.0;
    de2ra = DEG2RAD;
    pi = PI;
    pio2 = HALF_PI;
    twopi = TWO_PI;
    x3pio2 = 3.0 * HALF_PI;
    xj4 = -1.65597e-6;
    xj2 = 1.082616e-3;
    s0 = 78.0;
    q0 = 120.0;
    qoms2t = std::pow((q0 - s0) / xkmper, 4.0);

    day = preep = xnodce = atime = delt = savtsn = step2 = stepn = stepp = 0;
    se = si = sl = sh = sgh = ee2 = xi2 = xi3 = xl2 = xl3 = xl4 = 0;
    xgh2 = xgh3 = xgh4 = xh2 = xh3 = e3 = 0;
    thgr = xnq = sse = ssi = ssl = ssh = ssg = 0;
    scratch = 0;
    xlamo = xli = xni = 0;
    d2201 = d2211 = d3210 = d3222 = d4410 = d4422 = d5220 = d5232 = d5421 = d5433 = 0;
    del1 = del2 = del3 = 0;
    fasx2 = fasx4 = fasx6 = 0;
    omegaq = xfact = 0;
    se2 = si2 = sl2 = sgh2 = sh2 = se3 = si3 = sl3 = sgh3 = sh3 = sl4 = sgh4 = 0;
    zmos = zmol = xqncl = omgdt = 0;
    sinqncl = 0;
    cosqncl = 1;
    iresfl = isynfl = 0;
    zcosil = zsinil = zsinhl = zcoshl = zcosgl = zsingl = 0;
    pe = pinc = pl = sghs = sghl = shs = shl = 0;
    havePreep = false;
    valid = false;
}

Norad::~Norad() = default;

bool Norad::SetTLE(TLEData tle)
{
    name = tle.name;
    line1 = tle.line1;
    line2 = tle.line2;
    // Cleared before parsing, so a refused set never leaves the object valid; the ready flags go
    // too, so the next Propagate passes flag 1 for the new elements.
    valid = false;
    nearReady_ = deepReady_ = false;
    haveDecay_ = false;
    if (ParseTLE() == 1)
        valid = true;
    return valid;
}

int Norad::ParseTLE()
{
    if (line1.length() != 69 || line2.length() != 69)
        return 0;
    if (line1[0] != '1' || line2[0] != '2')
        return 0;
    if (line1.Mid(2, 5) != line2.Mid(2, 5))
        return 0;
    if (!TLEChecksumOK(line1) || !TLEChecksumOK(line2))
        return 0;

    const std::string l1 = AsciiColumns(line1);
    const std::string l2 = AsciiColumns(line2);

    // Everything is read into locals first: a field refused halfway leaves the elements of the
    // earlier set as they were.
    double ep = 0, ndt2 = 0, nddMant = 0, bMant = 0;
    int nddExp = 0, bExp = 0;
    // The epoch is yyddd.dddddddd: fourteen digits without a point are no
    // epoch, and their date would overflow.
    if (!ReadNumber(Cols(l1, 19, 32), ep) || !(ep >= 0 && ep < 100000))
        return 0;
    if (!ReadNumber(Cols(l1, 34, 43), ndt2))
        return 0;
    if (!ReadMantissa(Cols(l1, 45, 50), nddMant) || !ReadInt(Cols(l1, 51, 52), nddExp))
        return 0;
    if (!ReadMantissa(Cols(l1, 54, 59), bMant) || !ReadInt(Cols(l1, 60, 61), bExp))
        return 0;

    double incl = 0, node = 0, ecc = 0, argp = 0, manom = 0, mmotion = 0;
    if (!ReadNumber(Cols(l2, 9, 16), incl) || !ReadNumber(Cols(l2, 18, 25), node))
        return 0;
    // Read as digits after "0.", the eccentricity lies between 0 and 0.9999999, so 1 - eo * eo
    // stays positive for the divisions in ConvertElements.
    if (!ReadAssumedPoint(Cols(l2, 27, 33), ecc))
        return 0;
    if (!ReadNumber(Cols(l2, 35, 42), argp) || !ReadNumber(Cols(l2, 44, 51), manom))
        return 0;
    // A mean motion of 0 or less has no orbit: every model term would be
    // infinite or NaN.
    if (!ReadNumber(Cols(l2, 53, 63), mmotion) || !(mmotion > 0))
        return 0;

    catalogNumber = line1.Mid(2, 5);
    designator = TLEDesignator(line1);
    epoch = ep;
    xndt2o = ndt2;
    nddotMantissa_ = nddMant;
    nddotExponent = nddExp;
    bstarMantissa_ = bMant;
    bstarExponent = bExp;
    xincl = incl;
    xnodeo = node;
    eo = ecc;
    omegao = argp;
    xmo = manom;
    xno = mmotion;
    haveElements_ = true;
    // Runs once per parse, after the raw values are stored: it converts members in place, so a
    // second run would scale them again.
    ConvertElements();
    return 1;
}

void Norad::ConvertElements()
{
    xnodeo *= de2ra;
    omegao *= de2ra;
    xmo *= de2ra;
    xincl *= de2ra;

    // temp is 2 pi / 1440^2, for terms per day squared. The mean motion gets one factor of 1440
    // back, so 15.5 turns a day becomes about 0.0676 radians a minute; the third-order term is
    // divided by 1440 once more.
    const double temp = twopi / xmnpda / xmnpda;
    xno = xno * temp * xmnpda;
    xndt2o = xndt2o * temp;
    xndd6o = nddotMantissa_ * PowerOfTen(nddotExponent) * temp / xmnpda;

    // Period test on the mean motion recovered from the Kozai value.
    const double a1 = std::pow(xke / xno, tothrd);
    const double cosio = std::cos(xincl);
    const double theta2 = cosio * cosio;
    const double x3thm1 = 3.0 * theta2 - 1.0;
    const double eosq = eo * eo;
    const double betao2 = 1.0 - eosq;
    const double betao = std::sqrt(betao2);
    const double d1 = 1.5 * ck2 * x3thm1 / (a1 * a1 * betao * betao2);
    const double ao = a1 * (1.0 - d1 * (0.5 * tothrd + d1 * (1.0 + 134.0 / 81.0 * d1)));
    const double delo = 1.5 * ck2 * x3thm1 / (ao * ao * betao * betao2);
    const double xnodp = xno / (1.0 + delo);
    // The limit of 0.15625 day is 225 minutes: 15 turns a day (96 minutes) stay with SGP4, 2 turns
    // a day (720 minutes) go to SDP4.
    deepSpace = (twopi / xnodp / xmnpda >= 0.15625) ? 1 : 0;

    bstar = bstarMantissa_ * PowerOfTen(bstarExponent) / ae;
}

// Splits yyddd.dddddddd: 98032.5 gives year 1998 and day 32.5, so 1 February, 12:00 UTC. Years
// below 57 are 20xx. Until a set has been parsed the result is an invalid wxDateTime.
wxDateTime Norad::GetEpoch() const
{
    if (!haveElements_)
        return wxDateTime();
    const double yy = std::floor(epoch / 1000.0);
    const long long year = yy < 57 ? 2000 + static_cast<long long>(yy) : 1900 + static_cast<long long>(yy);
    const double dayOfYear = epoch - 1000.0 * yy;
    const double wholeDay = std::floor(dayOfYear);
    double f = dayOfYear - wholeDay;
    const double hour = std::floor(24.0 * f);
    f = 24.0 * f - hour;
    const double minute = std::floor(60.0 * f);
    f = 60.0 * f - minute;
    const double second = std::floor(60.0 * f);
    f = 60.0 * f - second;
    const double milli = std::floor(1000.0 * f);

    const long long days = DaysFromCivil(year, 1, 1) + static_cast<long long>(wholeDay) - 1;
    const long long ms = days * 86400000LL + static_cast<long long>(hour) * 3600000LL
                         + static_cast<long long>(minute) * 60000LL
                         + static_cast<long long>(second) * 1000LL + static_cast<long long>(milli);
    return wxDateTime(wxLongLong(ms));
}

// Angle in radians, brought into one turn from 0, for a time in the yyddd form of the epoch. It
// also overwrites ds50, the days counted from 31 December 1949: 98001.0 gives 7305 + 10220 + 7 + 1
// = 17533.
double Norad::ThetaG(double ep)
{
    int jy = static_cast<int>((ep + 2.0e-7) * 0.001);
    const double d = ep - jy * 1000.0;
    if (jy < 57)
        jy += 100;
    // n counts the leap days between 1970 and the start of year jy. Earlier years need the other
    // offset because the division truncates toward zero: 68 gives -1, 69 gives 0.
    int n = (jy - 69) / 4;
    if (jy < 70)
        n = (jy - 72) / 4;
    ds50 = 7305.0 + 365.0 * (jy - 70) + n + d;
    const double theta = 1.72944494 + 6.3003880987 * ds50;
    double result = theta - std::trunc(theta / twopi) * twopi;
    if (result < 0.0)
        result += twopi;
    return result;
}

// Arc tangent over the full circle, from the signs of both arguments: (1, -1) gives 3 pi / 4 and
// (-1, 1) gives 7 pi / 4. Both zero gives 0.
double Norad::AcTan(double sinx, double cosx) const
{
    if (cosx == 0.0) {
        if (sinx > 0.0)
            return pio2;
        if (sinx < 0.0)
            return x3pio2;
        return 0.0;
    }
    if (cosx > 0.0) {
        if (sinx == 0.0)
            return 0.0;
        if (sinx > 0.0)
            return std::atan(sinx / cosx);
        return twopi + std::atan(sinx / cosx);
    }
    return pi + std::atan(sinx / cosx);
}

double Norad::FMod2P(double xv) const
{
    // trunc rounds toward zero, so a negative angle leaves a negative remainder that needs one
    // more turn: -1 becomes about 5.283.
    double r = xv - std::trunc(xv / twopi) * twopi;
    if (r < 0.0)
        r += twopi;
    return r;
}

void Norad::GetPositionKm(double pos[3]) const
{
    const double k = xkmper / ae;
    pos[0] = x * k;
    pos[1] = y * k;
    pos[2] = z * k;
}

void Norad::GetVelocityKmS(double vel[3]) const
{
    // From earth radii per minute to kilometres per second: 1440 / 86400 is 1/60, so k is about
    // 106.3 and 0.07 becomes about 7.44.
    const double k = xkmper / ae * xmnpda / 86400.0;
    vel[0] = xdot * k;
    vel[1] = ydot * k;
    vel[2] = zdot * k;
}

// Chooses the model by the deepSpace value ConvertElements set and returns its status. flag is 1
// until that model is marked ready, which SetTLE undoes for each new set.
int Norad::Propagate(double tsince)
{
    int flag = 0;
    if (deepSpace == 1) {
        flag = deepReady_ ? 0 : 1;
        return SDP4(&flag, &tsince);
    }
    flag = nearReady_ ? 0 : 1;
    return SGP4(&flag, &tsince);
}

// Orbit sampling and ground tracks.
#include "SatOrbit.h"

#include "CNumbers.h"
#include "NumberHelpers.h"
#include "Plotbook.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double RAD_TO_DEG = 180.0 / PI;
constexpr double EARTH_RADIUS_M = 6378137.0;

// x reduced to [0, 360).
double Wrap360(double x)
{
    double r = std::fmod(x, 360.0);
    if (r < 0)
        r += 360.0;
    // Adding 360 to a tiny negative remainder can round to 360 itself: -1e-15 + 360 gives 360.0.
    // This second test brings that back to 0, so the upper end stays excluded.
    if (r >= 360.0)
        r -= 360.0;
    return r;
}

} // namespace

// The failure record goes along with the samples, so CalcOrbit has to save status and failTime
// when it wants them to outlive this call. The epoch is left as it was.
void SatOrbit::Reset()
{
    valid = false;
    count = 0;
    gmstAtEpoch = 0;
    for (std::vector<double>* a : {&x, &y, &z, &t, &vx, &vy, &vz})
        a->clear();
    gapBefore.clear();
    status = NORAD_OK;
    failTime = 0;
}

double SatOrbit::SampleCount(double tStart, double tEnd, double step)
{
    // The comparisons are negated so that NaN, which fails any ordering test, also ends here.
    if (!(step > 0) || !(tEnd >= tStart) || !std::isfinite(tStart) || !std::isfinite(tEnd))
        return 0;
    // A span of a whole number of steps ends on tEnd even when step is no
    // binary fraction (10 s over a day is 8,640 steps, not 8,639.999...).
    const double steps = (tEnd - tStart) / step;
    // The tolerance grows with the count because the rounding error of the division does. For a
    // span of 0.3 and a step of 0.1 the quotient is 2.9999999999999996; it is lifted to 3, and the
    // added start sample makes 4.
    return std::floor(steps + 1e-9 * (1.0 + steps)) + 1.0;
}

bool SatOrbit::CalcOrbit(Norad& norad, double tStart, double tEnd, double step)
{
    Reset();
    // The count stays a double until it has passed the limit, since a huge one would not fit the
    // cast to size_t.
    const double planned = SampleCount(tStart, tEnd, step);
    if (planned < 1)
        return false;
    if (planned > SATORBIT_MAX_SAMPLES) {
        wxLogError("The track needs %s points; at most %ld are allowed.\n"
                   "Shorten the track or lengthen the label step.",
                   cnum::Format("%.0f", planned), SATORBIT_MAX_SAMPLES);
        return false;
    }
    const size_t n = static_cast<size_t>(planned);
    try {
        // With room for all samples reserved here, no push_back in the loop has to reallocate, so
        // running out of memory is handled in this one place.
        for (std::vector<double>* a : {&x, &y, &z, &t, &vx, &vy, &vz})
            a->reserve(n);
        gapBefore.reserve(n);
    } catch (const std::bad_alloc&) {
        Reset();
        wxLogError("Not enough memory to calculate the number of Orbit Points Specified.");
        return false;
    }

    epoch = norad.GetEpoch();
    int iflag = 1; // the first call of the run initialises the model
    bool gap = false;
    for (size_t i = 0; i < n; ++i) {
        // The last index can land just past the end: 3 * 0.1 is 0.30000000000000004, which is cut
        // to a tEnd of 0.3.
        double ts = std::min(tStart + static_cast<double>(i) * step, tEnd);
        const int result = norad.deepSpace == 1 ? norad.SDP4(&iflag, &ts) : norad.SGP4(&iflag, &ts);
        double pos[3], vel[3];
        norad.GetPositionKm(pos);
        norad.GetVelocityKmS(vel);
        const bool finite = std::isfinite(pos[0]) && std::isfinite(pos[1]) && std::isfinite(pos[2]);
        // Both tests are needed: for an orbit below the surface the model keeps finite coordinates
        // but returns NORAD_DECAYED.
        if (result != NORAD_OK || !finite) {
            if (status == NORAD_OK) {
                status = result != NORAD_OK ? result : NORAD_NOT_FINITE;
                failTime = ts;
            }
            // Failures ahead of the first sample mark no gap, as there is no track yet to
            // interrupt. Good, failed, good gives gapBefore 0, 1.
            gap = count > 0;
            continue;
        }
        x.push_back(pos[0]);
        y.push_back(pos[1]);
        z.push_back(pos[2]);
        t.push_back(ts);
        vx.push_back(vel[0]);
        vy.push_back(vel[1]);
        vz.push_back(vel[2]);
        gapBefore.push_back(gap ? 1 : 0);
        gap = false;
        ++count;
    }
    if (count == 0) {
        const int failure = status;
        const double when = failTime;
        Reset();
        status = failure;
        failTime = when;
        return false;
    }
    valid = true;
    gmstAtEpoch = norad.ThetaG(norad.epoch) * RAD_TO_DEG;
    return true;
}

wxString SatOrbit::TimeLabel(const wxDateTime& epoch, double t)
{
    if (!epoch.IsValid() || !std::isfinite(t))
        return wxString();
    // Whole milliseconds of the offset (a half counting up), then to the
    // nearest second.
    const double offsetMs = std::floor(t * 60000.0 + 0.5);
    // Adding 500 and taking the floor of the seconds rounds half up on both sides of 1970: 1500 ms
    // becomes 2000, and -1700 becomes -1200, then -2000. A plain cast would truncate towards zero
    // and give -1000.
    const double ms = static_cast<double>(epoch.GetValue().GetValue()) + offsetMs + 500.0;
    // Below this bound, just under 2^53, a double holds whole milliseconds exactly and the cast to
    // long long is in range.
    if (!(std::fabs(ms) < 9.0e15))
        return wxString();
    const long long whole = static_cast<long long>(std::floor(ms / 1000.0)) * 1000;
    return wxDateTime(wxLongLong(whole)).Format(wxS("%Y-%m-%d %H:%M:%S"), wxDateTime::UTC);
}

wxString SatOrbit::EpochText(const wxDateTime& epoch)
{
    if (!epoch.IsValid())
        return wxString();
    const wxLongLong ms = epoch.GetValue();
    long long milli = ms.GetValue() % 1000;
    // The remainder takes the sign of the dividend, so 1 ms before 1970 gives -1, which has to
    // read as .999.
    if (milli < 0)
        milli += 1000;
    return epoch.Format(wxS("%Y-%m-%d %H:%M:%S"), wxDateTime::UTC) + cnum::Format(".%03lld", milli);
}

bool SatOrbit::AddToPlotbook(Plotbook& list, PackedColour colour, bool timeLabels, bool altitude) const
{
    if (!valid || count <= 0)
        return false;
    list.AddBreak();
    MapPoint record;
    record.type = timeLabels ? POINT_MARKED : POINT_LINE;
    record.colour = colour;
    record.altRef = ALTREF_SEA_LEVEL;
    for (long i = 0; i < count; ++i) {
        const double xm = 1000.0 * x[i], ym = 1000.0 * y[i], zm = 1000.0 * z[i];
        record.lat = std::atan2(zm, std::sqrt(xm * xm + ym * ym)) * RAD_TO_DEG;
        // Whole turns are dropped before scaling to degrees. With a right ascension of 10,
        // gmstAtEpoch 100 and half a turn elapsed, 10 - 100 - 180 = -270, which wraps to 90.
        record.lon = Wrap360(std::atan2(ym, xm) * RAD_TO_DEG - gmstAtEpoch
                             - 360.0 * std::fmod(t[i] / SATORBIT_SIDEREAL_DAY_MINUTES, 1.0));
        record.alt = altitude ? std::sqrt(xm * xm + ym * ym + zm * zm) - EARTH_RADIUS_M : NO_ALTITUDE;
        if (timeLabels) {
            record.label = TimeLabel(epoch, t[i]);
            list.AddBreak();
        } else if (gapBefore[i]) {
            list.AddBreak();
        }
        list.push_back(record);
    }
    list.AddBreak();
    return true;
}

// SatOrbit: the samples of one satellite's orbit over a span of time and the
// ground track made of them.
#pragma once

#include "ColourPalette.h"
#include "Norad.h"

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include <vector>

class Plotbook;

// The most samples one CalcOrbit takes (a day at one-second steps is 86,401).
constexpr long SATORBIT_MAX_SAMPLES = 1000000;

// Minutes of one turn of the earth against the stars, as the track
// conversion uses it.
constexpr double SATORBIT_SIDEREAL_DAY_MINUTES = 1436.0681666666667;

class SatOrbit {
public:
    SatOrbit() = default;
    virtual ~SatOrbit() = default;

    // The number of samples CalcOrbit takes from tStart to tEnd every step
    // minutes: the times tStart + i * step for i = 0, 1, ... up to tEnd
    // (a span that is a whole number of steps within 1e-9 of a step ends on
    // tEnd itself). 0 when tEnd is before tStart or step is not positive;
    // may exceed SATORBIT_MAX_SAMPLES (for the caller's message).
    static double SampleCount(double tStart, double tEnd, double step);

    // Samples the orbit of the element set held by norad (accepted by
    // Norad::SetTLE) at tStart + i * step minutes after the epoch, each time
    // computed from its index, from tStart to tEnd whatever their signs.
    // Replaces all samples; norad's model state is left at the last sample.
    //
    // A time at which the model returns no position (NoradStatus other than
    // NORAD_OK, such as a decayed orbit) gives no sample; the next sample
    // that has one starts a new piece of track (gapBefore). The first such
    // failure is kept in status and failTime for the caller to report.
    //
    // Returns true when at least one sample was taken. False, with no
    // samples, when tEnd < tStart, step <= 0 or a value is not finite,
    // when more than SATORBIT_MAX_SAMPLES would be needed (error logged:
    // "The track needs N points; at most M are allowed. ..."), or when the
    // model gave no position at any time (status says why; nothing logged).
    bool CalcOrbit(Norad& norad, double tStart, double tEnd, double step);

    // Appends the ground track of the samples to list: a break, the samples,
    // a break. With timeLabels every sample is a POINT_MARKED record between
    // breaks labelled with its UTC time ("%Y-%m-%d %H:%M:%S", the epoch plus
    // t rounded to the nearest second), else a POINT_LINE record (a break
    // stands where failed samples were left out). Latitude: geocentric, in
    // degrees in [-90, 90]. Longitude: east positive in [0, 360), the
    // inertial right ascension less gmstAtEpoch less the earth's turn in t
    // minutes (one per SATORBIT_SIDEREAL_DAY_MINUTES). Altitude (with
    // altitude true): metres above a sphere of 6378137 m, else NO_ALTITUDE.
    // Returns false and appends nothing without samples.
    bool AddToPlotbook(Plotbook& list, PackedColour colour, bool timeLabels, bool altitude) const;

    // The label of a sample t minutes after epoch: the UTC date and time
    // "%Y-%m-%d %H:%M:%S", rounded to the nearest second (half up), whatever
    // the machine's time zone.
    static wxString TimeLabel(const wxDateTime& epoch, double t);

    // An epoch as "YYYY-MM-DD HH:MM:SS.mmm" in UTC whatever the machine's
    // time zone (5 ms after noon: "... 12:00:00.005"); empty when invalid.
    static wxString EpochText(const wxDateTime& epoch);

    // Greenwich sidereal angle at the epoch in degrees, [0, 360): the report's
    // THETAG of the element set's epoch in its own yyddd.dddddddd form
    // (Norad::epoch), not of a calendar date.
    double gmstAtEpoch = 0;
    // One entry per sample: position (km) and velocity (km/s) in the models'
    // inertial frame, time in minutes after the epoch.
    std::vector<double> x, y, z, t, vx, vy, vz;
    // 1 where failed times were left out just before the sample.
    std::vector<char> gapBefore;
    long count = 0;
    bool valid = false;
    wxDateTime epoch; // UTC, from Norad::GetEpoch

    // The first failure of the last CalcOrbit: NORAD_OK when every time gave
    // a position; failTime is its time in minutes after the epoch.
    int status = NORAD_OK;
    double failTime = 0;

private:
    void Reset();
};

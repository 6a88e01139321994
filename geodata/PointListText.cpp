#include "PointListText.h"

#include "CNumbers.h"
#include "NumberHelpers.h"

namespace {

// The circle radius with enough digits to read back the same value: three
// decimals when they hold it, else ten significant digits.
std::string RadiusText(double km)
{
    std::string text = cnum::Format("%5.3f", km);
    if (cnum::StrToD(text.c_str(), nullptr) != km)
        text = cnum::Format("%.10g", km);
    return text;
}

// The altitude as FormatNumber gives it to three decimals; where its exponent
// form would lose more than that (above 10000 km), ten significant digits.
std::string AltitudeText(double metres)
{
    std::string text = static_cast<const char*>(FormatNumber(metres, 3).utf8_str());
    if (!(std::fabs(cnum::StrToD(text.c_str(), nullptr) - metres) <= 0.0005))
        text = cnum::Format("%.10g", metres);
    return text;
}

bool SameColour(PackedColour a, PackedColour b)
{
    if (!a.IsOk() || !b.IsOk())
        return a.IsOk() == b.IsOk();
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() &&
           a.Alpha() == b.Alpha();
}

} // namespace

void NativeRecordLines::Break()
{
    out.Put("\n");
    lineOpen = false;
}

void NativeRecordLines::Record(const NativeRecord& r)
{
    if (first || !SameColour(r.colour, lastColour)) {
        // As ColourToText: the channels, 0,0,0 for an unset colour.
        out.Put(r.colour.IsOk() ? cnum::Format("C,%i,%i,%i\n", int(r.colour.Red()), int(r.colour.Green()),
                                               int(r.colour.Blue()))
                                : std::string("C,0,0,0\n"));
        lastColour = r.colour;
    }
    const bool circle = r.type == POINT_CIRCLE;
    if (first || r.type != lastType || circle) {
        if (r.type == POINT_LINE) {
            out.Put("W\n");
        } else if (r.type == POINT_MARKED) {
            if (!first)
                out.Put("P\n");
        } else if (circle) {
            out.Put("\nR ");
            out.Put(RadiusText(r.radius));
            out.Put("\n");
            lineOpen = false;
        }
        lastType = r.type;
    }
    first = false;

    if (r.altRef != altRef) {
        altRef = r.altRef;
        out.Put(altRef == ALTREF_GROUND ? "H" : "A");
        // Within a line the plain command would break the line.
        out.Put(lineOpen ? "+\n" : "\n");
    }
    std::string data = cnum::Format("%8.6f,%8.6f", r.lat, r.lon);
    if (r.alt > NO_ALTITUDE) {
        data += ',';
        data += AltitudeText(r.alt);
    }
    out.Put(data);
    if (!r.label.empty()) {
        out.Put(",");
        out.Put(r.label.data(), r.label.size());
    }
    out.Put("\n");
    lineOpen = !circle;
}

std::string KmlColourText(PackedColour colour)
{
    if (!colour.IsOk())
        return "ff000000";
    return cnum::Format("%02x%02x%02x%02x", colour.Alpha(), colour.Blue(), colour.Green(), colour.Red());
}

std::string KmlVertexText(double lon, double lat, double alt)
{
    return cnum::Format("%f,%f,%f\n", lon, lat, alt > NO_ALTITUDE ? alt : 0.0);
}

std::string GeoJsonColourText(PackedColour colour)
{
    if (!colour.IsOk())
        return "#000000";
    if (colour.Alpha() == 255)
        return cnum::Format("#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
    return cnum::Format("#%02X%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
}

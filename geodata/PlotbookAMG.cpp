// AMG grid-coordinate lists: native point lists whose data lines give zone,
// easting and northing on the Australian grids instead of latitude and
// longitude. Every record ends up in GDA94 latitude and longitude.
#include "AMGGrid.h"
#include "Plotbook.h"
#include "PlotbookNative.h"
#include "qwxFileCommon.h"
#include "TextSource.h"

#include <wx/log.h>

#include <cmath>
#include <cstdio>
#include <iterator>

using namespace plotbook_native;

namespace {

// The next line, or an empty one at the end of the file.
wxString NextLine(TextSource& source)
{
    wxString line;
    if (!source.NextLine(line))
        line.clear();
    return line;
}

wxString NextTrimmedLine(TextSource& source)
{
    wxString line = NextLine(source);
    TrimLeftChars(line, kFieldTrim);
    TrimRightChars(line, kFieldTrim);
    return line;
}

// Fields of a line split at runs of tabs, blanks and commas.
wxArrayString Fields(const wxString& line)
{
    wxArrayString fields;
    wxString field;
    for (wxUniChar c : line) {
        if (c == '\t' || c == ' ' || c == ',') {
            if (!field.empty())
                fields.Add(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.Add(field);
    return fields;
}

bool IsInteger(const wxString& text)
{
    double v;
    return FieldIsNumber(text, v) && text.find_first_not_of("+-0123456789") == wxString::npos;
}

// True for a trimmed line that can only be a command or a comment: "/" or
// ";" first, a lone A, H, P, W, L or S, "A+" or "H+", or C, R or D with
// nothing but numbers after the letter. A name such as "Sydney" is not one.
bool IsPlainCommand(const wxString& line)
{
    if (line.empty())
        return false;
    const wxUint32 first = line[0].GetValue();
    if (first == '/' || first == ';')
        return true;
    wxString rest = line.Mid(1);
    TrimLeftChars(rest, kFieldTrim);
    const wxArrayString values = Fields(rest);
    switch (first) {
    case 'A': case 'a': case 'H': case 'h':
        return rest.empty() || rest == "+";
    case 'P': case 'p': case 'W': case 'w': case 'L': case 'l': case 'S': case 's':
        return rest.empty();
    case 'C': case 'c':
        if (values.empty() || values.size() > 3)
            return false;
        for (const wxString& v : values)
            if (!IsInteger(v))
                return false;
        return true;
    case 'R': case 'r': {
        double v;
        return values.size() == 1 && FieldIsNumber(values[0], v);
    }
    case 'D': case 'd':
        return values.size() == 1 && IsInteger(values[0]);
    default:
        return false;
    }
}

// True for a trimmed line that holds a whole data record: a zone, an
// easting and a northing, then anything.
bool IsDataLine(const wxString& line)
{
    const wxArrayString fields = Fields(line);
    double v;
    return fields.size() >= 3 && IsInteger(fields[0]) && FieldIsNumber(fields[1], v) &&
           FieldIsNumber(fields[2], v);
}

} // namespace

bool Plotbook::LoadAMG(const wxString& path, bool append)
{
    ResetReaderState(*this);
    const LoadStart start = BeginLoad(path, append);
    amgDatum = DATUM_GDA94;

    TextSource source;
    if (!source.Open(path))
        return false;

    bool error = false;
    wxString line;
    while (!error && source.NextLine(line))
        error = AddFromAMGString(std::move(line), source);
    // LoadData undoes a load whose file could not be read whole; a reason
    // the source gives is told here.
    if (source.Failed()) {
        const wxString reason = source.FailureReason();
        if (reason.empty()) {
            readFailed = true;
        } else if (!error) {
            wxLogError("Error - Failed to read file:\n%s\n\n%s", path, reason);
            error = true;
        }
    }
    return FinishLoad(*this, start, error);
}

bool Plotbook::AddFromAMGString(wxString line, TextSource& stream)
{
    TrimLeftChars(line, kFieldTrim);
    TrimRightChars(line, kFieldTrim);

    if (!line.empty() && (line[0] == 'D' || line[0] == 'd')) {
        wxString rest = line;
        TrimLeftChars(rest, "\t ,Dd");
        switch (ParseInt(rest)) {
        case 66:
            amgDatum = DATUM_AGD66;
            return false;
        case 84:
            amgDatum = DATUM_AGD84;
            return false;
        case 94:
            amgDatum = DATUM_GDA94;
            return false;
        default:
            wxLogError("Invalid Datum Command.\n\n%s\nValid values 66, 84 or 94 only.\nTerminating file load.\n",
                       line);
            return true;
        }
    }
    switch (ApplyCommand(*this, line)) {
    case CommandResult::Applied:
        return false;
    case CommandResult::Error:
        return true;
    case CommandResult::NotCommand:
        break;
    }

    MapPoint record;
    TrimLeftChars(line, kFieldTrim);
    const int zone = ParseInt(line);
    TrimLeftChars(line, kFieldTrim);

    // A zone alone on its line: easting and northing follow on the next
    // line or two, the label on the line after the northing.
    const bool continued = line.empty();
    if (continued)
        line = NextTrimmedLine(stream);

    const double easting = ParseDouble(line, true);
    TrimLeftChars(line, kFieldTrim);
    if (line.empty() && continued)
        line = NextTrimmedLine(stream);
    if (line.empty()) {
        wxLogError("Invalid file format.\n\nExpected AMG data missing.\nTerminating file load.\n");
        return true;
    }
    const double northing = ParseDouble(line, false);

    if (!continued && !line.empty()) {
        const wxUniChar separator = line[0];
        TrimLeftChars(line, kFieldTrim);
        if (!line.empty()) {
            wxString field = NextToken(line, separator);
            double value = 0.0;
            if (FieldIsNumber(field, value)) {
                record.alt = value;
                record.altRef = altRef;
            } else {
                line = field + wxString(separator) + line;
            }
        }
    }

    TrimLeftChars(line, kFieldTrim);
    // A line that can only be a data line or a command is not taken for the
    // label of a continued record: it is applied after the record.
    wxString following;
    if (continued) {
        line = NextTrimmedLine(stream);
        if (IsDataLine(line) || IsPlainCommand(line)) {
            following = line;
            line.clear();
        }
    }
    TrimRightChars(line, kFieldTrim);
    record.label = line;
    record.type = pointType;
    record.colour = currentColour;

    // Written so that NaN fails as well; an endless value fails the finite test.
    if (zone < 0 || !(easting >= 0.0) || !(northing >= 0.0) || !std::isfinite(easting) ||
        !std::isfinite(northing)) {
        wxLogError("Invalid file format.\n\nAMG coordinates invalid.\nTerminating file load.\n");
        return true;
    }

    GridToLatLon(zone, easting, northing, record.lat, record.lon, amgDatum);
    ShiftToGDA94(amgDatum, record.lat, record.lon);
    // Grid values far outside their zone convert to no place on the Earth.
    if (!(std::fabs(record.lat) <= 90.0) || !(std::fabs(record.lon) <= 360.0)) {
        wxLogError("Invalid file format.\n\nAMG coordinates invalid.\nTerminating file load.\n");
        return true;
    }
    PlaceRecord(*this, record);

    if (!following.empty())
        return AddFromAMGString(following, stream);
    return false;
}

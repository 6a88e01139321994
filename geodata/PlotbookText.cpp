// The native point-list text format: reader, writer and the dispatch of
// both to the other formats by file extension.
#include "Plotbook.h"
#include "PlotbookNative.h"
#include "PointListText.h"
#include "TextSource.h"

#include "CNumbers.h"
#include "NumberHelpers.h"
#include "qwxFileCommon.h"
#include "SafeFile.h"
#include "SafeSave.h"

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

const wxString PlotbookSaveFilter =
    "Plotbook Files (*.plotbook)|*.plotbook|Plotbook Text Files (*.plotbook.txt)|*.plotbook.txt|"
    "Text Files (*.txt)|*.txt|Comma Separated (*.csv)|*.csv|Keyhole Markup Format (*.kml)|*.kml|"
    "GeoJSON Format (*.json)|*.json||";
const wxString PlotbookOpenFilter =
    "All Recognised Files|*.plotbook.txt;*.plotbook;*.txt;*.csv;*.gpx;*.kml;*.json;*.geojson;*.amg|"
    "Plotbook Files (*.plotbook)|*.plotbook.txt;*.plotbook|Text Files (*.txt)|*.txt|"
    "Comma Separated (*.csv)|*.csv|GPS eXchange Format (*.gpx)|*.gpx|"
    "Keyhole Markup Format (*.kml)|*.kml|GeoJSON Format (*.json)|*.json;*.geojson|"
    "AMG List Format (*.amg)|*.amg|All Files (*.*)|*.*||";
const wxString PlotbookDefaultExt = "plotbook";
const wxString PlotbookSaveTitle = "Select Map Data Output File...";
const wxString PlotbookOpenTitle = "Select Map Data Input File...";
const wxString GeoJSONTypeNames[9] = {
    "Point", "MultiPoint", "LineString", "MultiLineString", "Polygon",
    "MultiPolygon", "GeometryCollection", "Feature", "FeatureCollection"};

namespace plotbook_native {

void ResetReaderState(Plotbook& list)
{
    list.segmentStart = true;
    list.eachAlone = false;
    list.spokes = false;
    list.pointType = POINT_MARKED;
    list.altRef = ALTREF_SEA_LEVEL;
    list.radius = 0.0;
    list.spokeCentre = MapPoint();
    list.spokeCentre.alt = NO_ALTITUDE;
    list.spokeCentre.altRef = ALTREF_SEA_LEVEL;
    list.currentColour = list.defaultColour;
}

wxString MessageLine(const Plotbook& list, const wxString& text)
{
    wxString shown = text;
    if (shown.length() > MESSAGE_TEXT_MAX)
        shown = shown.Left(MESSAGE_TEXT_MAX - 3) + "...";
    if (list.readerLine <= 0)
        return shown;
    return wxString::Format("Line %ld: %s", list.readerLine, shown);
}

namespace {

// "A" or "H" followed by "+": the reference changes within a line. The writer
// uses this form between two records of one line, where the plain command's
// break would cut the line in two.
bool ContinuesLine(const wxString& line)
{
    wxString rest = line.Mid(1);
    TrimLeftChars(rest, kFieldTrim);
    return rest == "+";
}

int ColourChannel(wxString& text)
{
    long long v = ParseInt(text);
    if (v < 0)
        v = -v;
    return v > 255 ? 255 : static_cast<int>(v);
}

} // namespace

CommandResult ApplyCommand(Plotbook& list, const wxString& line)
{
    if (line.empty()) {
        list.AddBreak();
        list.segmentStart = true;
        return CommandResult::Applied;
    }
    const wxUint32 first = line[0].GetValue();
    switch (first) {
    case '/':
    case ';':
        return CommandResult::Applied;
    case 'A':
    case 'a':
        list.altRef = ALTREF_SEA_LEVEL;
        if (!ContinuesLine(line))
            list.AddBreak();
        return CommandResult::Applied;
    case 'H':
    case 'h':
        list.altRef = ALTREF_GROUND;
        if (!ContinuesLine(line))
            list.AddBreak();
        return CommandResult::Applied;
    case 'C':
    case 'c': {
        wxString rest = line;
        TrimLeftChars(rest, "\t ,Cc");
        int red = ColourChannel(rest);
        int green = ColourChannel(rest);
        int blue = ColourChannel(rest);
        list.currentColour = PackedColour(red, green, blue, 255);
        return CommandResult::Applied;
    }
    case 'P':
    case 'p':
        list.pointType = POINT_MARKED;
        list.eachAlone = false;
        list.spokes = false;
        list.segmentStart = true;
        return CommandResult::Applied;
    case 'W':
    case 'w':
        list.pointType = POINT_LINE;
        list.eachAlone = false;
        list.spokes = false;
        list.segmentStart = true;
        return CommandResult::Applied;
    case 'L':
    case 'l':
        list.pointType = POINT_MARKED;
        list.eachAlone = true;
        list.spokes = false;
        list.segmentStart = true;
        list.AddBreak();
        return CommandResult::Applied;
    case 'S':
    case 's':
        list.pointType = POINT_MARKED;
        list.eachAlone = false;
        list.spokes = true;
        list.segmentStart = true;
        list.AddBreak();
        return CommandResult::Applied;
    case 'R':
    case 'r': {
        wxString rest = line;
        TrimLeftChars(rest, "\t ,Rr");
        double km = ParseDouble(rest, true);
        if (!std::isfinite(km)) {
            // An endless or undefined radius would fill the list with
            // undefined ring points.
            wxLogError("Invalid file format.\n\nCircle radius out of range.\n%s\nTerminating file load.\n",
                       MessageLine(list, line));
            return CommandResult::Error;
        }
        list.radius = km;
        if (km > 0.0) {
            list.pointType = POINT_CIRCLE;
            list.eachAlone = false;
        }
        list.spokes = false;
        list.segmentStart = true;
        list.AddBreak();
        return CommandResult::Applied;
    }
    default:
        return CommandResult::NotCommand;
    }
}

bool FieldIsNumber(const wxString& field, double& value)
{
    if (field.empty() || field.length() > 400)
        return false;
    char buf[401];
    size_t n = 0;
    for (wxUniChar c : field) {
        wxUint32 v = c.GetValue();
        if (v == 0 || v > 127)
            return false;
        buf[n++] = static_cast<char>(v);
    }
    buf[n] = '\0';
    char* end = nullptr;
    double v = cnum::StrToD(buf, &end);
    if (end == buf || static_cast<size_t>(end - buf) != n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool FinishLoad(Plotbook& list, const Plotbook::LoadStart& start, bool error)
{
    list.AddBreak();
    if (list.empty())
        return false;
    if (error) {
        list.UndoLoad(start, false);
        return false;
    }
    return true;
}

void PlaceRecord(Plotbook& list, MapPoint&& record)
{
    if (!list.spokes && list.pointType != POINT_CIRCLE) {
        // The string has no move: its text is swapped into the new record.
        list.emplace_back(record.lat, record.lon, record.alt, record.type, wxString(), record.colour,
                          record.altRef);
        list.back().label.swap(record.label);
        if (list.eachAlone)
            list.AddBreak();
        return;
    }
    PlaceRecord(list, static_cast<const MapPoint&>(record));
}

void PlaceRecord(Plotbook& list, const MapPoint& record)
{
    if (list.spokes) {
        if (list.segmentStart) {
            list.spokeCentre = record;
            list.segmentStart = false;
            list.push_back(record);
            list.AddBreak();
        } else {
            list.push_back(list.spokeCentre);
            list.push_back(record);
            list.AddBreak();
        }
    } else if (list.pointType == POINT_CIRCLE) {
        list.AddBreak();
        list.AddCircle(record.lat, record.lon, list.radius, list.currentColour, record.label,
                       record.alt, list.altRef);
        list.AddBreak();
    } else {
        list.push_back(record);
        if (list.eachAlone)
            list.AddBreak();
    }
}

} // namespace plotbook_native

using namespace plotbook_native;

namespace {


// The common data line "latitude longitude [altitude] [label]" (decimal
// numbers separated by tabs, blanks or commas, then an ASCII label), read
// straight from the bytes. It gives the record that AddFromString would
// give; any other line (commands, odd numbers, labels with quotes inside or
// with other than ASCII characters, values out of range) returns false and
// goes through AddFromString.
bool IsFieldSeparator(char c) { return c == '\t' || c == ' ' || c == ','; }

bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

bool ReadPlainNumber(const char*& p, const char* end, double& value)
{
    const char* start = p;
    while (p != end && !IsFieldSeparator(*p)) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
        ++p;
    }
    const size_t n = static_cast<size_t>(p - start);
    char buf[64];
    if (n == 0 || n >= sizeof buf)
        return false;
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    char* stop = nullptr;
    value = cnum::StrToD(buf, &stop);
    return stop == buf + n && std::isfinite(value);
}

// Printable ASCII and tabs only, and how many double quotes.
bool PlainAscii(const char* p, const char* end, size_t& quotes)
{
    quotes = 0;
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"')
            ++quotes;
        else if (!((c >= 0x20 && c < 0x7F) || c == '\t'))
            return false;
    }
    return true;
}

// ASCII bytes into a string, widened by hand: the library's conversion
// makes several temporary buffers, and this is one label per line.
void AssignAscii(wxString& out, const char* p, size_t n)
{
    wchar_t buf[256];
    if (n > sizeof buf / sizeof buf[0]) {
        out = FromLatin1(p, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        buf[i] = static_cast<wchar_t>(static_cast<unsigned char>(p[i]));
    out.assign(buf, n);
}

// The label of the text after the numbers, as AddFromString takes it: a
// field in double quotes without quotes inside gives what lies between
// them; text without quotes is taken as it stands. False for anything else.
bool PlainLabel(const char* p, const char* end, wxString& label)
{
    size_t quotes = 0;
    if (!PlainAscii(p, end, quotes))
        return false;
    if (quotes == 0) {
        AssignAscii(label, p, static_cast<size_t>(end - p));
        return true;
    }
    if (quotes != 2 || end - p < 2 || *p != '"' || end[-1] != '"')
        return false;
    AssignAscii(label, p + 1, static_cast<size_t>(end - p - 2));
    return true;
}

bool AddPlainDataLine(Plotbook& list, const char* p, size_t n)
{
    const char* end = p + n;
    while (p != end && IsFieldSeparator(*p))
        ++p;
    while (end != p && IsFieldSeparator(end[-1]))
        --end;
    if (p == end)
        return false;
    if (!IsNumberStart(*p))
        return false;
    MapPoint record;
    if (!ReadPlainNumber(p, end, record.lat) || p == end)
        return false;
    while (IsFieldSeparator(*p))
        ++p;
    if (!ReadPlainNumber(p, end, record.lon))
        return false;
    if (p != end) {
        // The character after the longitude ends the third field.
        const char separator = *p;
        while (IsFieldSeparator(*p))
            ++p;
        if (IsNumberStart(*p)) {
            // An altitude, alone or followed by the label after the first
            // separator like the one after the longitude.
            const char* fieldEnd = static_cast<const char*>(std::memchr(p, separator, static_cast<size_t>(end - p)));
            if (!fieldEnd)
                fieldEnd = end;
            const char* q = p;
            if (!ReadPlainNumber(q, fieldEnd, record.alt) || q != fieldEnd)
                return false;
            if (fieldEnd != end && !PlainLabel(fieldEnd + 1, end, record.label))
                return false;
        } else if (!PlainLabel(p, end, record.label)) {
            return false;
        }
    }
    if (!(std::fabs(record.lat) <= 90.0) || !(std::fabs(record.lon) <= 360.0))
        return false;
    record.type = list.pointType;
    record.colour = list.currentColour;
    record.altRef = list.altRef;
    PlaceRecord(list, std::move(record));
    return true;
}

// Runs one of the stream readers. A read error (a file cut short by another
// program included) ends its stream like the end of the file; whatever the
// reader made of the partial text, the load is undone and reported.
template <class Load>
bool LoadThroughStream(Plotbook& list, const wxString& path, bool append, Load load)
{
    Plotbook::LoadStart start;
    start.append = append;
    start.hadRecords = append && !list.empty();
    start.mark = list.LastPosition();
    start.previousFileName = list.fileName;
    list.readFailed = false;
    const bool loaded = load();
    if (!list.readFailed)
        return loaded;
    wxLogError("Error - Failed to read file:\n%s", path);
    if (loaded)
        list.UndoLoad(start, true);
    list.readFailed = false;
    return false;
}

} // namespace

bool Plotbook::LoadData(const wxString& path, bool append)
{
    currentColour = defaultColour;

    const wxString ext = GetFileExt(path);
    if (ext == "amg")
        return LoadThroughStream(*this, path, append, [&] { return LoadAMG(path, append); });
    if (ext == "gpx")
        return LoadThroughStream(*this, path, append, [&] { return LoadGPX(path, append); });
    if (ext == "kml")
        return LoadThroughStream(*this, path, append, [&] { return LoadKML(path, append); });
    if (ext == "json" || ext == "geojson")
        return LoadThroughStream(*this, path, append, [&] { return LoadGeoJSON(path, append); });

    ResetReaderState(*this);
    const LoadStart start = BeginLoad(path, append);

    TextSource reader;
    if (!reader.Open(path))
        return false;

    bool error = false;
    wxString line;
    const char* bytes = nullptr;
    size_t size = 0;
    readerLine = 0;
    while (!error && reader.NextLine(bytes, size)) {
        readerLine = reader.LineNumber();
        if (AddPlainDataLine(*this, bytes, size))
            continue;
        reader.Decode(bytes, size, line);
        error = AddFromString(std::move(line));
    }
    if (!error && reader.Failed()) {
        const wxString reason = reader.FailureReason();
        if (reason.empty())
            wxLogError("Error - Failed to read file:\n%s\n\nReading stopped after line %ld.", path, readerLine);
        else
            wxLogError("Error - Failed to read file:\n%s\n\n%s", path, reason);
        error = true;
    }
    readerLine = 0;

    return FinishLoad(*this, start, error);
}

bool Plotbook::AddFromString(wxString line)
{
    TrimLeftChars(line, kFieldTrim);
    TrimRightChars(line, kFieldTrim);

    switch (ApplyCommand(*this, line)) {
    case CommandResult::Applied:
        return false;
    case CommandResult::Error:
        return true;
    case CommandResult::NotCommand:
        break;
    }

    const wxString original = line;
    MapPoint record;
    record.lat = ParseDouble(line, true);
    TrimLeftChars(line, kFieldTrim);
    record.lon = ParseDouble(line, false);

    bool labelTaken = false;
    if (!line.empty()) {
        // The character after the longitude ends the next field; when it is
        // a blank, tab or comma it is trimmed with the others.
        const wxUniChar separator = line[0];
        TrimLeftChars(line, kFieldTrim);
        const bool quoted = !line.empty() && line[0] == '"';
        wxString field = NextToken(line, separator);
        wxString after = line;
        TrimLeftChars(after, kFieldTrim);
        double value = 0.0;
        if (quoted && after.empty()) {
            // A quoted last field is what the writer makes of a label; taken
            // as it stands, so that a label of digits stays a label.
            record.label = field;
            labelTaken = true;
            line.clear();
        } else if (FieldIsNumber(field, value)) {
            record.alt = value;
        } else {
            line = field + wxString(separator) + line;
        }
    }
    if (!labelTaken) {
        TrimRightChars(line, kFieldTrim);
        if (!line.empty() && line[0] == '"')
            record.label = NextToken(line, ',');
        else
            record.label = line;
    }

    // Written so that NaN fails as well.
    if (!(std::fabs(record.lat) <= 90.0) || !(std::fabs(record.lon) <= 360.0)) {
        wxLogError("Invalid file format.\n\nLatitude or Longitude value out of range.\n%s\nTerminating file load.\n",
                   MessageLine(*this, original));
        return true;
    }

    record.type = pointType;
    record.colour = currentColour;
    record.altRef = altRef;
    PlaceRecord(*this, record);
    return false;
}

namespace {

// A label on one line: the format has no way to hold a line break inside a
// field, so each CR, LF or CR LF becomes one blank.
wxString OneLine(const wxString& label)
{
    if (label.find_first_of("\r\n") == wxString::npos)
        return label;
    wxString s = label;
    s.Replace("\r\n", " ");
    s.Replace("\r", " ");
    s.Replace("\n", " ");
    return s;
}

} // namespace

bool Plotbook::SaveData(const wxString& path, const wxString& header)
{
    if (empty()) {
        wxLogError("Found no data to save!  ");
        return false;
    }
    if (path.empty())
        return false;

    const wxString ext = GetFileExt(path);
    if (ext == "kml") {
        return SaveKML(path, header);
    }
    if (ext == "json" || ext == "geojson") {
        return SaveGeoJSON(path, header);
    }

    // Written to a new file that replaces the old one only when complete.
    const SaveOutcome saved = SaveReplacingStdio(path, [&](FILE* file) { return WriteNative(file, header); });
    if (saved == SaveOutcome::OpenFailed) {
        OpenFailedMessage(path);
        return false;
    }
    if (saved != SaveOutcome::Saved) {
        FileWriteErrorMessage(path);
        return false;
    }
    fileName = path;
    return true;
}

std::string plotbook_native::NativeHeaderText(const wxString& header)
{
    std::string out;
    wxString text = header;
    text.Replace("//", "");
    if (!text.empty()) {
        const wxArrayString lines = SplitLines(text);
        for (wxString headerLine : lines) {
            TrimLeftChars(headerLine, " \t");
            TrimRightChars(headerLine, "\r");
            if (headerLine.empty())
                continue;
            out += "//";
            out += headerLine.utf8_string();
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

bool Plotbook::WriteNative(FILE* file, const wxString& header)
{
    {
        wxFFile bomFile(file);
        WriteUtf8Bom(bomFile);
        bomFile.Detach();
    }

    TextOut out(file);
    NativeRecordLines lines(out);
    altRef = ALTREF_SEA_LEVEL;

    out.Put(plotbook_native::NativeHeaderText(header));

    for (const_iterator it = begin(); it != end() && !out.Failed(); ++it) {
        if (it->type == POINT_BREAK) {
            lines.Break();
            continue;
        }
        // A circle group is written as its radius and its centre; the reader
        // rebuilds the ring. groupLast is the group's closing break (or the
        // last record), which is passed over with the ring.
        const_iterator record = it;
        const_iterator groupLast = it;
        const bool circle = it->type == POINT_CIRCLE;
        if (circle) {
            const_iterator centre = std::next(it);
            if (centre == end() || centre->type == POINT_BREAK)
                continue; // a radius without a centre holds nothing to draw
            groupLast = std::next(centre);
            while (groupLast != end() && groupLast->type != POINT_BREAK)
                ++groupLast;
            if (groupLast == end())
                groupLast = std::prev(end());
            record = centre;
        }

        const wxString field = record->label.empty() ? wxString() : CsvQuote(OneLine(record->label));
        // May point into field.
        const wxScopedCharBuffer label = field.empty() ? wxScopedCharBuffer() : field.utf8_str();
        NativeRecord r;
        r.colour = it->colour;
        r.type = it->type;
        r.radius = it->lat;
        r.lat = record->lat;
        r.lon = record->lon;
        r.alt = record->alt;
        r.altRef = record->altRef;
        if (label.length() > 0)
            r.label = std::string_view(label.data(), label.length());
        lines.Record(r);
        altRef = lines.AltRef();
        if (circle)
            it = groupLast;
    }

    if (!out.Failed()) {
        out.Put("\n\n");
        out.Flush();
    }
    return !out.Failed();
}

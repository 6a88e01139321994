// GeoJSON (RFC 7946) reader and writer of point lists.
#include "PlotbookGeoJSON.h"

#include "ColourText.h"
#include "CWorld.h"
#include "Plotbook.h"
#include "PointListText.h"
#include "SafeFile.h"
#include "wxJSONFile.h"

#include "CNumbers.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

void LogErrorIn(const char* func, const wxString& text)
{
    // The caller's name is passed on so that the log entry shows the calling function, not this
    // helper. Passing the text through "%s" keeps percent signs in it from being read as format
    // codes.
    if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
        wxLogger(wxLOG_Error, __FILE__, __LINE__, func, wxLOG_COMPONENT).Log("%s", text);
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    // The length is passed along so that a zero character inside the text does not cut it short.
    return std::string(buffer.data(), buffer.length());
}

bool SameColour(PackedColour a, PackedColour b)
{
    // Two colours that are not OK count as equal whatever their components hold; one that is OK
    // never equals one that is not.
    if (a.IsOk() != b.IsOk())
        return false;
    if (!a.IsOk())
        return true;
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() &&
           a.Alpha() == b.Alpha();
}

JSONValue ColourProperties(PackedColour colour)
{
    const std::string text = ToUtf8(GeoJSONColourText(colour));
    JSONValue properties = JSONValue::object();
    // The same text goes under both names; GetFeatureColour looks at "stroke" first and then at
    // "color".
    properties["color"] = text;
    properties["stroke"] = text;
    return properties;
}

JSONValue MakeFeature(const char* geometryType, JSONValue coordinates, JSONValue properties)
{
    JSONValue feature = JSONValue::object();
    feature["type"] = "Feature";
    // The members of an ordered_json object lie in a vector, so adding another member may move
    // them. The geometry is therefore finished through this reference before "properties" is
    // added.
    JSONValue& geometry = feature["geometry"];
    geometry = JSONValue::object();
    geometry["type"] = geometryType;
    geometry["coordinates"] = std::move(coordinates);
    feature["properties"] = std::move(properties);
    return feature;
}

// Builds the feature array of one save from the record walk.
class FeatureBuilder {
public:
    explicit FeatureBuilder(Plotbook& list) : list(list) {}

    // Adds v to the current line, densified along the geodesic from the last
    // vertex.
    void AddVertex(const MapPoint& v)
    {
        // The first position is written as it is; AppendGeodesic leaves out its start point, which
        // is already in the line. Whether the vertex is marked matters for the first one alone,
        // because Flush asks for it only when the line has a single position.
        if (line.empty()) {
            line.push_back(list.MakePosition(v));
            lineStartsMarked = v.type == POINT_MARKED;
        } else {
            list.AppendGeodesic(line, lastVertex, v);
        }
        lastVertex = v;
    }

    // Ends the current line: two or more positions make a line, a single one
    // a lone vertex (unless it is a marked point, which has a point feature).
    void Flush()
    {
        if (line.size() >= 2)
            lines.push_back(std::move(line));
        else if (line.size() == 1 && !lineStartsMarked)
            loneVertices.push_back(std::move(line[0]));
        // The moves above leave nothing usable behind, so the next line begins with a fresh array.
        line = JSONValue::array();
    }

    // Writes the lone vertices and lines gathered so far in the group colour.
    void Emit()
    {
        // An open line is not included: callers run Flush first, or its positions would come out
        // later under the next group's colour.
        if (!loneVertices.empty())
            features.push_back(MakeMultiPointFeature(std::move(loneVertices), groupColour));
        if (!lines.empty())
            features.push_back(MakeMultiLineFeature(std::move(lines), groupColour));
        loneVertices = JSONValue::array();
        lines = JSONValue::array();
    }

    void SetColour(PackedColour colour)
    {
        // A change of colour cuts the line, and no segment joins the two colours: with A and B
        // white and C red, A-B is written in white and C starts a new line. A colour that returns
        // later forms a new group and is not merged with its earlier one.
        if (!SameColour(colour, groupColour)) {
            Flush();
            Emit();
            groupColour = colour;
        }
    }

    // Copies are kept until Finish, so the point features follow all the groups.
    void AddLabelled(const MapPoint& p) { labelled.push_back(p); }

    JSONValue Finish()
    {
        Flush();
        Emit();
        for (const MapPoint& p : labelled)
            features.push_back(MakePointFeature(list.MakePosition(p), p.label, p.colour));
        labelled.clear();
        // The features are moved out, so a builder serves for one save.
        return std::move(features);
    }

private:
    // Not const, because MakePosition sets groundAltitudeSeen on the list.
    Plotbook& list;
    // When the first record has another colour, SetColour finds nothing gathered yet and writes no
    // feature for this starting colour.
    PackedColour groupColour{255, 255, 255, 255};
    JSONValue line = JSONValue::array();
    bool lineStartsMarked = false;
    JSONValue loneVertices = JSONValue::array();
    JSONValue lines = JSONValue::array();
    MapPoint lastVertex;
    std::vector<MapPoint> labelled;
    JSONValue features = JSONValue::array();
};

// Member as label text: strings, numbers and booleans; null, arrays and
// objects give nothing.
wxString LabelMember(const JSONValue& value, const char* key)
{
    wxString text;
    if (!value.is_object())
        return text;
    const auto it = value.find(key);
    if (it == value.end() || !(it->is_string() || it->is_number() || it->is_boolean()))
        return text;
    GetJSONStringMember(value, key, text);
    return text;
}

bool IsTagNameStart(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTagNameChar(wxUniChar c)
{
    return IsTagNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

bool IsSpace(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Length of the well-formed tag (start tag, end tag, comment, declaration or
// processing instruction) that begins at pos, or 0 when the "<" there opens
// none.
size_t TagLength(const wxString& text, size_t pos)
{
    const size_t n = text.length();
    size_t i = pos + 1;
    if (i >= n)
        return 0;
    if (text[i] == '!' || text[i] == '?') {
        // A comment runs to the first "-->", so a ">" inside does not end it: "<!-- a > b -->"
        // gives 14. Without an end it is no tag and stays as text.
        if (text.compare(pos, 4, "<!--") == 0) {
            const size_t end = text.find("-->", pos + 4);
            return end == wxString::npos ? 0 : end + 3 - pos;
        }
        if (i + 1 >= n || !IsTagNameStart(text[i + 1]))
            return 0;
        const size_t end = text.find('>', i);
        return end == wxString::npos ? 0 : end + 1 - pos;
    }
    const bool closing = text[i] == '/';
    if (closing)
        ++i;
    // A blank or digit behind "<" opens no tag, so "<5 m" keeps its text.
    if (i >= n || !IsTagNameStart(text[i]))
        return 0;
    while (i < n && IsTagNameChar(text[i]))
        ++i;
    // An end tag takes no attributes, just blanks before ">": "</b >" gives 5.
    if (closing) {
        while (i < n && IsSpace(text[i]))
            ++i;
        return i < n && text[i] == '>' ? i + 1 - pos : 0;
    }
    // Attributes: name, optionally = and a quoted or bare value.
    for (;;) {
        // An attribute must be set off by a blank, and comparing with this position shows whether
        // one was skipped. Each pass either returns or consumes at least one name character, so
        // the loop ends.
        const size_t before = i;
        while (i < n && IsSpace(text[i]))
            ++i;
        if (i >= n)
            return 0;
        if (text[i] == '>')
            return i + 1 - pos;
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '>')
            return i + 2 - pos;
        if (i == before || !(IsTagNameStart(text[i]) || text[i] == '_'))
            return 0;
        while (i < n && IsTagNameChar(text[i]))
            ++i;
        // The search for "=" uses its own index. When there is none, i stays before the blanks,
        // which then still count as the gap before the next attribute.
        size_t j = i;
        while (j < n && IsSpace(text[j]))
            ++j;
        if (j < n && text[j] == '=') {
            ++j;
            while (j < n && IsSpace(text[j]))
                ++j;
            if (j >= n)
                return 0;
            // A quoted value may hold a ">": <a t="x>y"> is one tag of 11 characters. A quote that
            // is never closed means there is no tag.
            if (text[j] == '"' || text[j] == '\'') {
                const size_t close = text.find(text[j], j + 1);
                if (close == wxString::npos)
                    return 0;
                i = close + 1;
            } else {
                const size_t start = j;
                while (j < n && !IsSpace(text[j]) && text[j] != '>' && text[j] != '<' &&
                       text[j] != '"' && text[j] != '\'' && text[j] != '=' && text[j] != '`')
                    ++j;
                // A bare value must have at least one character, so "<a b=>" stays as text.
                if (j == start)
                    return 0;
                i = j;
            }
        }
    }
}

// Removes HTML tags; a "<" that opens no well-formed tag stays (a label
// such as "a < b" keeps its text).
wxString RemoveWellFormedTags(const wxString& text)
{
    if (text.find('<') == wxString::npos)
        return text;
    wxString out;
    out.reserve(text.length());
    const size_t n = text.length();
    for (size_t i = 0; i < n;) {
        if (text[i] == '<') {
            const size_t len = TagLength(text, i);
            if (len > 0) {
                i += len;
                continue;
            }
        }
        // Only this one character is copied when no tag opens here, so a later tag is still found:
        // "a < b<i>c</i>" gives "a < bc".
        out += text[i];
        ++i;
    }
    return out;
}

// Decodes character entities in one pass, so "&amp;lt;" gives "&lt;".
// Unknown or malformed ones stay as they are.
wxString DecodeEntities(const wxString& text)
{
    if (text.find('&') == wxString::npos)
        return text;
    // The semicolon is part of the names, so "&lt" without it stays as it is. Names are compared
    // with case.
    static const struct {
        const char* name;
        wxUniChar c;
    } named[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", ' '}};
    wxString out;
    out.reserve(text.length());
    const size_t n = text.length();
    for (size_t i = 0; i < n;) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool done = false;
        for (const auto& e : named) {
            const size_t len = std::strlen(e.name);
            if (text.compare(i + 1, len, e.name) == 0) {
                out += e.c;
                i += 1 + len;
                done = true;
                break;
            }
        }
        if (!done && i + 2 < n && text[i + 1] == '#') {
            size_t j = i + 2;
            const bool hex = text[j] == 'x' || text[j] == 'X';
            if (hex)
                ++j;
            unsigned long code = 0;
            const size_t digits = j;
            // At most eight digits are taken, which keeps code within 32 bits even for
            // hexadecimal. With a ninth digit the test for ";" fails and the text stays. For
            // "&#x41;" the steps are 4, then 4 * 16 + 1 = 65, the letter A.
            while (j < n && j - digits < 8) {
                const wxUniChar c = text[j];
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0)
                    break;
                code = code * (hex ? 16 : 10) + d;
                ++j;
            }
            // Zero, values past the last Unicode code point and surrogate halves are no characters
            // of their own, so such references stay as text.
            if (j > digits && j < n && text[j] == ';' && code > 0 && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF)) {
                out += wxUniChar(static_cast<wxUint32>(code));
                i = j + 1;
                done = true;
            }
        }
        // Only the "&" is copied; what follows it is then scanned as ordinary text.
        if (!done)
            out += text[i++];
    }
    return out;
}

} // namespace

// ---- Helpers on values ----

wxString GeoJSONColourText(PackedColour colour) { return wxString::FromUTF8(GeoJsonColourText(colour)); }

JSONValue MakeMultiPointFeature(JSONValue coordinates, PackedColour colour)
{
    return MakeFeature("MultiPoint", std::move(coordinates), ColourProperties(colour));
}

JSONValue MakeMultiLineFeature(JSONValue coordinates, PackedColour colour)
{
    JSONValue feature =
        MakeFeature("MultiLineString", std::move(coordinates), ColourProperties(colour));
    // Lines carry their colour a second time in a "style" member beside "properties".
    // GetFeatureColour does not look there.
    feature["style"] = ColourProperties(colour);
    return feature;
}

JSONValue MakePointFeature(JSONValue position, wxString label, PackedColour colour)
{
    JSONValue properties = ColourProperties(colour);
    // The label goes under three names and GetFeatureLabel takes the first that has text; without
    // a label none of them is written.
    if (!label.empty()) {
        const std::string text = ToUtf8(label);
        properties["name"] = text;
        properties["title"] = text;
        properties["description"] = text;
    }
    return MakeFeature("Point", std::move(position), std::move(properties));
}

PackedColour GetFeatureColour(const JSONValue& value)
{
    if (!value.is_object())
        return {};
    const auto properties = value.find("properties");
    if (properties == value.end() || !properties->is_object())
        return {};
    // A missing, null or empty "stroke" lets "color" decide, but one of another type ends the
    // search: {"stroke": 5, "color": "red"} gives no colour, {"stroke": "", "color": "red"} gives
    // red.
    for (const char* key : {"stroke", "color"}) {
        const auto member = properties->find(key);
        if (member == properties->end() || member->is_null())
            continue;
        // A number, array or object is given but names no colour.
        if (!member->is_string())
            return {};
        const std::string& text = member->get_ref<const std::string&>();
        if (!text.empty())
            return ParseColourText(text);
    }
    return {};
}

wxString GetFeatureLabel(const JSONValue& value)
{
    // The order is the order of preference. Members of the value itself win over those in
    // "properties": a "title" beside the geometry is taken even when the properties hold a "name".
    static const char* const keys[] = {"name", "title", "description"};
    wxString label;
    for (const char* key : keys) {
        label = LabelMember(value, key);
        if (!label.empty())
            break;
    }
    if (label.empty() && value.is_object()) {
        const auto properties = value.find("properties");
        if (properties != value.end()) {
            for (const char* key : keys) {
                label = LabelMember(*properties, key);
                if (!label.empty())
                    break;
            }
        }
    }
    if (label.empty())
        return label;
    // A map label is one line: keep the first.
    const size_t lineEnd = label.find_first_of("\r\n");
    if (lineEnd != wxString::npos)
        label.erase(lineEnd);
    // Tags go before entities are decoded, so "&lt;b&gt;" ends up as the visible text "<b>" and is
    // not removed as a tag.
    return DecodeEntities(RemoveWellFormedTags(label));
}

// ---- Writer ----

JSONValue Plotbook::MakePosition(const MapPoint& point)
{
    JSONValue position = JSONValue::array();
    position.push_back(point.lon);
    position.push_back(point.lat);
    // An altitude of 0 is a real height and is written. The flag is only ever set here;
    // SaveGeoJSON resets it.
    if (point.alt > NO_ALTITUDE) {
        position.push_back(point.alt);
        if (point.altRef == ALTREF_GROUND)
            groundAltitudeSeen = true;
    }
    return position;
}

void Plotbook::AppendGeodesic(JSONValue& line, const MapPoint& from, const MapPoint& to)
{
    // Heights run linearly between two known ends; a 2-D line stays 2-D.
    const bool withAltitude = from.alt > NO_ALTITUDE && to.alt > NO_ALTITUDE;
    ForEachGeodesicStep(from.lat, from.lon, to.lat, to.lon, [&](int i, int n, double lat, double lon) {
        JSONValue position = JSONValue::array();
        position.push_back(lon);
        position.push_back(lat);
        // The product with i is a double before it is divided by n, so no fraction is lost: from
        // 100 to 200 with n = 4, step 1 gives 125.
        if (withAltitude)
            position.push_back(from.alt + (to.alt - from.alt) * i / n);
        line.push_back(std::move(position));
    });
    // The end comes from the record, not from the geodesic, so it is written exactly as stored.
    // MakePosition also notes a ground altitude, which the steps in between do not.
    line.push_back(MakePosition(to));
}

bool Plotbook::SaveGeoJSON(wxString path, wxString header)
{
    static const char* const func = "Plotbook::SaveGeoJSON";
    groundAltitudeSeen = false;
    if (empty()) {
        LogErrorIn(func, "Found no data to save!");
        return false;
    }
    if (path.empty())
        return false;

    JSONValue root = JSONValue::object();
    if (!header.empty()) {
        header.Replace("//", "");
        root["//"] = ToUtf8(header);
    }
    root["type"] = "FeatureCollection";

    FeatureBuilder builder(*this);
    for (auto it = begin(); it != end();) {
        const MapPoint& r = *it;
        // A break ends the line but not the group, so lines of one colour on both sides of it
        // share one MultiLineString.
        if (r.type == POINT_BREAK) {
            builder.Flush();
            ++it;
            continue;
        }
        builder.SetColour(r.colour);
        if (r.type == POINT_CIRCLE) {
            // Radius record, centre, ring points up to the closing break: the
            // ring is written as one closed line.
            builder.Flush();
            // The radius record is stepped over because its latitude holds kilometres; it must not
            // reach AddVertex as a position.
            if (++it == end())
                break;
            const MapPoint& centre = *it;
            // The centre's colour holds for the whole ring, as the colours of the ring points are
            // not looked at.
            builder.SetColour(centre.colour);
            ++it;
            const MapPoint* last = nullptr;
            for (; it != end() && it->type != POINT_BREAK; ++it) {
                builder.AddVertex(*it);
                last = &*it;
            }
            // A circle without ring points is written as its centre, which Flush then turns into a
            // lone vertex.
            if (!last) {
                builder.AddVertex(centre);
                last = &centre;
            }
            builder.Flush();
            // The label sits on the last ring point, as AddCircle writes it, so the point feature
            // lies on the ring and not at the centre.
            if (!last->label.empty())
                builder.AddLabelled(*last);
            if (it != end())
                ++it;
            continue;
        }
        // Marked points are joined to their neighbours as in the native
        // format, and each also gets a point feature.
        builder.AddVertex(r);
        if (r.type == POINT_MARKED || !r.label.empty())
            builder.AddLabelled(r);
        ++it;
    }
    // Finish also writes the labelled points through MakePosition, so it must run before
    // groundAltitudeSeen is tested below.
    root["features"] = builder.Finish();

    const bool saved = wxJSONFile::SaveToFile(wxFileName(path), root);
    if (!saved)
        LogErrorIn(func, "Failed to save GeoJSON output file.");
    // Logged at error level, but the result still tells only whether the file was written.
    if (groundAltitudeSeen)
        LogErrorIn(func,
                   "Warning: GeoJSON cannot differentiate altitude above sea level (AMSL) versus "
                   "altitude above ground.\nApp assumes GeoJSON values are all AMSL, but data "
                   "contains some altitudes reference to ground.\nConsider saving as plotbook or "
                   "kml file instead.");
    return saved;
}

// ---- Reader ----

int Plotbook::GeoJSONTypeIndex(const wxString& text)
{
    // The bound is the size of GeoJSONTypeNames and has to change with it.
    for (int i = 0; i < 9; ++i) {
        if (text == GeoJSONTypeNames[i])
            return i;
    }
    return -1;
}

bool Plotbook::LoadGeoJSON(wxString path, bool append)
{
    // The reader state of this list is reset before the file is opened, so it changes even when
    // the load fails; the records and fileName do not.
    segmentStart = true;
    pointType = POINT_MARKED;
    eachAlone = false;
    spokes = false;
    altRef = ALTREF_SEA_LEVEL;
    radius = 0;
    spokeCentre.alt = NO_ALTITUDE;
    spokeCentre.altRef = ALTREF_SEA_LEVEL;
    currentColour = defaultColour;

    // The records are gathered apart and join the list only when the whole
    // file was read, so a failed load leaves the list as it was.
    Plotbook read;
    // A new Plotbook starts with its own default colour, so the one of this list is handed over
    // before reading.
    read.defaultColour = defaultColour;
    read.currentColour = defaultColour;
    {
        // The block closes the file before the list is touched. A read error is noted in this
        // list's readFailed, not in that of the temporary list.
        std::unique_ptr<wxFFileInputStream> stream = OpenDataStream(path, &readFailed);
        if (!stream || !ReadGeoJSONEvents(*stream, read))
            return false;
    }

    // The old records go only now that reading has succeeded. When appending, the break is added
    // only if there is something to put behind it, so a file without records leaves the existing
    // ones unchanged.
    if (!append)
        Clear();
    else if (!read.empty())
        AddBreak();
    // The records are moved over without copying, which leaves the temporary list empty. fileName
    // is set afterwards because Clear empties it.
    splice(end(), read);
    fileName = path;
    return true;
}

// The tree-based GeoJSON reader: the same reading as the streaming reader
// (ReadGeoJSONEvents, GeoJSONStream.cpp), over a document parsed whole. The
// tests and the fuzz target hold the streaming reader to it.
#include "GeoJsonTreeReader.h"

#include "Plotbook.h"
#include "PlotbookGeoJSON.h"

#include "CNumbers.h"

#include <wx/log.h>

#include <cmath>

namespace {

// Logged as the streaming reader logs, under the same function names.
void LogErrorIn(const char* func, const wxString& text)
{
    // The text is passed as an argument of "%s", so a percent sign coming from the document is not
    // taken as a format. File and line are those of this helper; func is what tells the reading
    // steps apart.
    if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
        wxLogger(wxLOG_Error, __FILE__, __LINE__, func, wxLOG_COMPONENT).Log("%s", text);
}

// "type" member as text, "" when absent.
wxString TypeText(const JSONValue& value)
{
    wxString text;
    GetJSONStringMember(value, "type", text);
    return text;
}

// Every GeoJSON object must be a JSON object with a "type" member: its text
// goes to type. False, after logging the error as func, when value is not.
bool ReadObjectType(const JSONValue& value, const char* func, wxString& type)
{
    if (!value.is_object()) {
        LogErrorIn(func, "Invalid JSON file.");
        return false;
    }
    if (!value.contains("type")) {
        LogErrorIn(func, "Invalid GeoJSON file: GeoJSON object missing \"type\" member.");
        return false;
    }
    // Which types are allowed depends on the place in the document, so the callers check the name.
    type = TypeText(value);
    return true;
}

// Declared ahead because ReadGeoJSONTree, defined between the two parts of this unnamed namespace,
// calls into them, and they call one another.
bool LoadFeature(Plotbook& list, const JSONValue& value);
bool LoadGeometry(Plotbook& list, const JSONValue& value, PackedColour colour, wxString label, int depth);
bool LoadCoordinates(Plotbook& list, const JSONValue& value, int kind, PackedColour colour, wxString label);

} // namespace

bool ReadGeoJSONTree(const JSONValue& root, Plotbook& list)
{
    static const char* const func = "Plotbook::LoadGeoJSON";
    wxString type;
    if (!ReadObjectType(root, func, type))
        return false;
    // The index drives the whole reading: 0 to 5 are the geometries with coordinates, 6 is
    // GeometryCollection, 7 Feature and 8 FeatureCollection. It is negative for an unknown name.
    const int index = Plotbook::GeoJSONTypeIndex(type);
    if (index < 0) {
        LogErrorIn(func, "Invalid GeoJSON file: GeoJSON object has invalid type.\n" + type + "\n");
        return false;
    }
    if (index == 7)
        return LoadFeature(list, root);
    if (index == 8) {
        const auto features = root.find("features");
        if (features == root.end()) {
            LogErrorIn(func,
                       "Invalid GeoJSON file: FeatureCollection object missing \"features\" member.");
            return false;
        }
        if (!features->is_array()) {
            LogErrorIn(func, "Invalid GeoJSON file: \"features\" member is not array.");
            return false;
        }
        // Reading stops at the first bad feature, and the records of the features before it stay
        // in the list.
        for (const JSONValue& feature : *features) {
            if (!LoadFeature(list, feature))
                return false;
        }
        return true;
    }
    // A bare geometry has no feature around it to inherit from, so it starts with the default
    // colour, no label and depth 0.
    return LoadGeometry(list, root, list.defaultColour, wxString(), 0);
}

namespace {

bool LoadFeature(Plotbook& list, const JSONValue& value)
{
    static const char* const func = "Plotbook::LoadFeature";
    wxString type;
    if (!ReadObjectType(value, func, type))
        return false;
    if (type != "Feature") {
        LogErrorIn(func, "Invalid GeoJSON file: Expected a feature object not " + type + ".");
        return false;
    }
    const auto geometry = value.find("geometry");
    if (geometry == value.end()) {
        LogErrorIn(func, "Invalid GeoJSON file: Feature object missing \"geometry\" member.");
        return false;
    }
    // GeoJSON allows a feature without a location. It succeeds and adds neither a record nor a
    // break.
    if (geometry->is_null())
        return true;
    PackedColour colour = GetFeatureColour(value);
    if (!colour.IsOk())
        colour = list.defaultColour;
    const bool result = LoadGeometry(list, *geometry, colour, GetFeatureLabel(value), 0);
    // The break is added after a failure too, so that records already appended are closed off.
    list.AddBreak();
    return result;
}

bool LoadGeometry(Plotbook& list, const JSONValue& value, PackedColour colour, wxString label, int depth)
{
    static const char* const func = "Plotbook::LoadGeometry";
    wxString type;
    if (!ReadObjectType(value, func, type))
        return false;
    const int index = Plotbook::GeoJSONTypeIndex(type);
    // Feature and FeatureCollection, 7 and 8, are known types but may not stand where a geometry
    // is expected.
    if (index < 0 || index > 6) {
        LogErrorIn(func, "Invalid GeoJSON file: Geometry object has invalid type.\n" + type + "\n");
        return false;
    }

    // A colour or label on the geometry itself overrides the inherited one. In a collection the
    // result is handed down to the members, which may override it again.
    const PackedColour own = GetFeatureColour(value);
    if (own.IsOk())
        colour = own;
    const wxString ownLabel = GetFeatureLabel(value);
    if (!ownLabel.empty())
        label = ownLabel;

    if (index == 6) {
        const auto geometries = value.find("geometries");
        if (geometries == value.end()) {
            LogErrorIn(func,
                       "Invalid GeoJSON file: GeometryCollection object missing \"geometries\" member.");
            return false;
        }
        if (!geometries->is_array()) {
            LogErrorIn(func, "Invalid GeoJSON file: \"geometries\" member is not array.");
            return false;
        }
        // Tested before the depth, so an empty collection is accepted even at the nesting limit.
        if (geometries->empty())
            return true;
        // Depth counts from 0 for the outermost collection, so exactly
        // GEOJSON_MAX_COLLECTION_DEPTH non-empty levels are read and the next one is refused. This
        // bounds the recursion.
        if (depth >= GEOJSON_MAX_COLLECTION_DEPTH) {
            LogErrorIn(func, wxString::FromUTF8(cnum::Format(
                                 "Invalid GeoJSON file: GeometryCollection nested more than %d "
                                 "levels deep.",
                                 GEOJSON_MAX_COLLECTION_DEPTH)));
            return false;
        }
        for (const JSONValue& member : *geometries) {
            const bool ok = LoadGeometry(list, member, colour, label, depth + 1);
            // The break comes before the result is looked at, so a failing member is closed off as
            // well.
            list.AddBreak();
            if (!ok)
                return false;
        }
        return true;
    }

    const auto coordinates = value.find("coordinates");
    if (coordinates == value.end()) {
        LogErrorIn(func, "Invalid GeoJSON file: Geometry object missing \"coordinates\" member.");
        return false;
    }
    if (!coordinates->is_array()) {
        LogErrorIn(func, "Invalid GeoJSON file: " + type + " \"coordinates\" member is not array.");
        return false;
    }
    // Empty coordinates are valid and leave neither a record nor a break.
    if (coordinates->empty())
        return true;
    const bool result = LoadCoordinates(list, *coordinates, index, colour, label);
    list.AddBreak();
    return result;
}

// Descends one array level per call, with kind telling what value is: 0 is a single marked point,
// -1 a vertex of a line, 1 to 5 are containers. A MultiPolygon goes 5, 4, 2, -1: polygons, rings,
// positions. False on the first error, with the points before it kept in list.
bool LoadCoordinates(Plotbook& list, const JSONValue& value, int kind, PackedColour colour, wxString label)
{
    static const char* const func = "Plotbook::LoadCoordinates";
    if (value.is_null())
        return true;
    if (!value.is_array())
        return false;
    if (kind < -1 || kind > 5)
        return true;

    if (kind <= 0) {
        MapPoint point;
        point.type = kind == 0 ? POINT_MARKED : POINT_LINE;
        point.colour = colour;
        if (!label.empty())
            point.label = label;
        static const char* const formatError = "Invalid GeoJSON file: invalid Point coordinates format.";
        // The size is tested first because indexing a const array beyond its end is undefined.
        if (value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
            LogErrorIn(func, formatError);
            return false;
        }
        // GeoJSON puts longitude first: [16.4, 48.2] is 48.2 north, 16.4 east.
        point.lon = value[0].get<double>();
        point.lat = value[1].get<double>();
        // The same bounds as the native reader.
        if (!(std::fabs(point.lat) <= 90 && std::fabs(point.lon) <= 360)) {
            LogErrorIn(func, "Invalid GeoJSON file: Latitude or Longitude value out of range.\n" +
                                 wxString::FromUTF8(value.dump()));
            return false;
        }
        // The altitude is optional. A third element that is not a number is ignored rather than
        // refused.
        if (value.size() >= 3 && value[2].is_number())
            point.alt = value[2].get<double>();
        list.push_back(std::move(point));
        return true;
    }

    // sub is the kind of the elements. The defaults serve MultiLineString (3) and Polygon (4),
    // which are both arrays of lines; MultiPolygon (5) changes sub but shares the message.
    int sub = 2;
    const char* message = "Invalid GeoJSON file: invalid MultiLineString coordinates format.";
    if (kind == 1) {
        sub = 0;
        message = "Invalid GeoJSON file: invalid MultiPoint coordinates format.";
    } else if (kind == 2) {
        sub = -1;
        message = "Invalid GeoJSON file: invalid LineString coordinates format.";
    } else if (kind == 5) {
        sub = 4;
    }
    bool result = true;
    for (const JSONValue& element : value) {
        if (!element.is_array()) {
            LogErrorIn(func, message);
            result = false;
            break;
        }
        // An empty element is skipped without an error or a break.
        if (!element.empty()) {
            result = LoadCoordinates(list, element, sub, colour, label);
            // The vertices of one line must stay joined, so no break goes between them; the line
            // gets a single one after the loop. Elements of the other kinds are separated from
            // each other.
            if (kind != 2)
                list.AddBreak();
        }
        // Only the first element gets the label, so a labelled MultiPoint of three points shows it
        // once. An empty first element uses it up too.
        label.clear();
        if (!result)
            break;
    }
    if (kind == 2)
        list.AddBreak();
    return result;
}

} // namespace

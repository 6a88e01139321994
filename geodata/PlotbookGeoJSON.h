// Helpers of the GeoJSON reader and writer (Plotbook::LoadGeoJSON and
// Plotbook::SaveGeoJSON) that work on single JSON values.
#pragma once

#include "wxJSONFile.h"

#include "ColourPalette.h"

#include <wx/string.h>

class Plotbook;
class wxInputStream;

// Deepest nesting of GeometryCollections the reader follows; deeper input is
// refused with a message rather than risking the stack.
constexpr int GEOJSON_MAX_COLLECTION_DEPTH = 32;

// Colour as GeoJSON style text: "#RRGGBB" (upper-case hexadecimal) when
// opaque, "#RRGGBBAA" otherwise. An invalid colour gives "#000000".
wxString GeoJSONColourText(PackedColour colour);

// A Feature with a MultiPoint geometry of the given positions; "color" and
// "stroke" properties hold the colour text.
JSONValue MakeMultiPointFeature(JSONValue coordinates, PackedColour colour);

// A Feature with a MultiLineString geometry (coordinates: an array of lines,
// each an array of positions); "color" and "stroke" both in "properties" and
// in a "style" object.
JSONValue MakeMultiLineFeature(JSONValue coordinates, PackedColour colour);

// A Feature with a Point geometry; "color" and "stroke" properties, and
// "name", "title" and "description" holding the label when it is not empty.
JSONValue MakePointFeature(JSONValue position, wxString label, PackedColour colour);

// The colour of a feature or geometry from its "properties": "stroke" when
// present (even when it does not name a colour), else "color", read by
// ParseColourText (no toolkit call: safe on the reader thread). Null members
// and empty texts count as absent. Invalid colour when none is given or the
// text, a number or any other value given is not a colour.
PackedColour GetFeatureColour(const JSONValue& value);

// The label of a feature or geometry: the first non-empty of its own "name",
// "title", "description", then those of its "properties" (strings, numbers
// and booleans only). Cut at the first line break; HTML tags removed (a "<"
// that does not open a well-formed tag is kept); the entities &amp; &lt; &gt;
// &quot; &apos; &nbsp; (as a blank) and numeric ones decoded in one pass.
// Empty when none.
wxString GetFeatureLabel(const JSONValue& value);

// Reads a GeoJSON document (a FeatureCollection, a Feature or a bare
// geometry) from the stream and appends its records to list while parsing,
// never holding the document whole; features without a colour take
// list.defaultColour. Plotbook::LoadGeoJSON uses it; the tests hold it to
// the tree-based reader kept beside them (tests/support). On failure logs
// one message (the parser's two for a document that is not JSON) and
// returns false with part of the records appended.
bool ReadGeoJSONEvents(wxInputStream& stream, Plotbook& list);

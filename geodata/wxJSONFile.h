// Reading and writing whole JSON documents, for the GeoJSON reader and writer.
//
// Values are nlohmann::ordered_json, so object members keep the order in
// which they were read or set. Failures are reported in the toolkit's log at
// error level, never thrown.
#pragma once

#include <nlohmann/json.hpp>
#include <wx/filename.h>
#include <wx/string.h>

#include <string>
#include <vector>

class wxInputStream;

using JSONValue = nlohmann::ordered_json;
// Receiver of a document's parser events (the library's event interface).
using JSONEvents = nlohmann::json_sax<JSONValue>;

class wxJSONFile {
public:
    wxJSONFile() = delete;

    // Reads one JSON document from the stream (from its current position to
    // its end) into value.
    // Accepted beyond strict JSON: a leading UTF-8 byte-order mark, C and C++
    // comments wherever white space may stand, and the literals true, false
    // and null in any letter case. The root must be an object or an array.
    // Refused: anything else before the root, text after it, missing closing
    // brackets, invalid UTF-8.
    // On failure logs the parser's error (with line and column), then
    // "ERROR: the JSON document is not well-formed", leaves value null and
    // returns false; a stream not in a good state logs
    // "JSON file input stream error!" and returns false.
    static bool LoadFromFile(wxInputStream& stream, JSONValue& value);

    // Reads the document as LoadFromFile does (the same acceptance and the
    // same messages) but hands each value to events as its bytes arrive, so
    // only a buffer of the text is held, never the document. Returns false
    // on any failure, after logging it; the events delivered until then are
    // of a document that did not read whole. Nothing is logged for what the
    // receiver makes of the events.
    static bool ReadEvents(wxInputStream& stream, JSONEvents& events);

    // Delivers the events of value to events, in document order, as the
    // parser would have delivered them (iterative: any depth).
    static void ReplayEvents(const JSONValue& value, JSONEvents& events);

    // Writes value as UTF-8 with a byte-order mark in the styled layout
    // (StyledText). The text goes to a temporary file beside the target,
    // which replaces the target only when everything was written, so a
    // failed save leaves an existing file as it was.
    // On failure logs the file message (open or write error) and
    // "Error saving to JSON file:\n<path>", and returns false. An empty file
    // name logs only the latter and writes nothing.
    static bool SaveToFile(wxFileName fileName, const JSONValue& value);

    // The styled text of value (without the byte-order mark): each member and
    // array element on a line of its own, nested levels indented by 3 more
    // spaces (the root at 0), keys and values separated by " : ", doubles as
    // "%.10g" in the "C" locale (non-finite ones as null), "/" not escaped,
    // non-ASCII text as UTF-8. Lines end with "\n"; no final line end.
    static std::string StyledText(const JSONValue& value);
};

// Builds a value from parser events as the library's parser does: a member
// name given twice keeps the later value, in the place of the first.
class JSONTreeBuilder {
public:
    // The next event starts the value that goes to target.
    void Start(JSONValue& target);
    // The value has been given whole (or none was started).
    bool Done() const { return done; }

    void Value(JSONValue&& value);
    void StartObject();
    void StartArray();
    void Key(std::string& key);
    void EndContainer();

private:
    JSONValue* Place(JSONValue&& value);

    JSONValue* root = nullptr;
    std::vector<JSONValue*> open;
    JSONValue* member = nullptr;
    bool done = true;
};

// When value is an object with the member key, text becomes the member as
// text: a string unchanged, an integer in decimal, a double as "%.10g" ("C"
// locale), true/false/null as those words, an array as "[<size>]" and an
// object as "{<size>}". Otherwise text is left unchanged.
void GetJSONStringMember(const JSONValue& value, wxString key, wxString& text);

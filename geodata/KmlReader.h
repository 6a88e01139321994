// The KML reader behind Plotbook::LoadKML.
//
// The file is read in two passes over one TagLoop: styles may be defined
// after the placemarks that use them, so the first pass collects the style
// definitions (Style and StyleMap with an id, outside placemarks) and the
// second resolves the placemarks' style references and adds the records.
//
// What each element becomes:
// - Placemark: starts a record group with the list's default colours and
//   no label; its name labels the first record of each of its geometries;
// - Point: one marked point (POINT_MARKED) from the first tuple of its
//   coordinates, in the label colour;
// - LineString, LinearRing (so each ring of a Polygon): a line
//   (POINT_LINE) of all its tuples, in the line colour;
// - coordinates: tuples "lon,lat[,alt]" separated by white space, comments
//   between them passed over; the altitude is kept only when the
//   placemark's altitudeMode is "absolute" (sea level) or
//   "relativeToGround" (ground);
// - color in LineStyle / LabelStyle / PolyStyle: aabbggrr hexadecimal;
// - styleUrl "#id": the colours of that style, or of the "normal" style of
//   a StyleMap;
// - name: entities and character references decoded; a CDATA section has
//   its markup removed and &amp; &nbsp; &lt; &gt; replaced.
// Element names are matched in any case, with or without the root
// element's namespace prefix; extension elements ("gx:") are passed over,
// as is every element not named here.
//
// What is skipped, with a warning naming the first line: a tuple whose
// values are not numbers or lie off the map (|lat| > 90, |lon| > 360); a
// last tag cut off by the end of the file (what came before it loads).
//
// A failed load (no kml element, no records at all when the list was empty,
// an empty tag "<>", a tag with no ">" within TagLoop::MAX_TAG bytes, an
// element text longer than TagLoop::MAX_TEXT, the file ending inside an
// element whose text is needed, a file that cannot be read a second time)
// logs why and leaves the list as it was before an appending load, or
// empty.
#pragma once

#include "KMLStyleList.h"
#include "Plotbook.h"

#include <string>
#include <string_view>

class TagLoop;
struct MarkupTag;

class KmlReader {
public:
    KmlReader(Plotbook& list, const wxString& path);
    // The whole load, as Plotbook::LoadKML.
    bool Load(bool append);

    // For TagLoop::Run.
    enum Kind {
        OTHER, KML, PLACEMARK, POINT, LINESTRING, LINEARRING, LINESTYLE, LABELSTYLE, POLYSTYLE, NAME,
        ALTITUDEMODE, COLOR, COORDINATES, STYLE, STYLEMAP, KEY, STYLEURL
    };
    static Kind Classify(std::string_view name);
    void StartTag(Kind kind, const MarkupTag& tag);
    void EndTag(Kind kind);
    bool Stopped() const { return badTag; }

private:

    Plotbook& list;
    const wxString path;
    TagLoop* tags = nullptr;
    KMLStyleList styles;
    bool adding = false; // second pass: records are added

    // For the whole load.
    bool kmlSeen = false;
    bool badTag = false;
    wxString badReason;
    long badLine = 0;
    int badValues = 0;
    long firstBadValueLine = 0;
    size_t added = 0;

    // For one pass.
    MapPoint record;
    PackedColour lineColour;
    PackedColour labelColour;
    PackedColour polyColour;
    bool inPlacemark = false, inPoint = false, inLine = false;
    bool inLineStyle = false, inLabelStyle = false, inPolyStyle = false;
    bool definingStyle = false, inStyleMap = false, normalPair = false;
    bool altitudeGiven = false;
    wxString pendingId, pendingRef;

    // Reused text buffers, and the last style reference looked up in the
    // second pass with its colours (line, label, polygon).
    std::string textScratch, pieceScratch;
    std::string lastRef;
    bool lastRefValid = false;
    bool lastRefFound = false;
    PackedColour lastFound[3];

    bool Pass();
    void SetBad(const wxString& reason, long line);
    // The element's text; false (and bad) when the file ends before any.
    bool ElementText(std::string& text, uint64_t tagOffset);
    void ReadName(uint64_t tagOffset);
    void ReadColour(uint64_t tagOffset);
    void ReadCoordinates(uint64_t tagOffset);
    bool ReadTuple(bool keepThird);
    void ReadStyleUrl(uint64_t tagOffset);
    void StartStyle(const MarkupTag& tag);
    void AddStyle();
    void NoteBadValue();
};

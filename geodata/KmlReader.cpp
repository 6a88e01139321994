/*
 * Loads placemarks into a Plotbook by sending the tags of one file twice through the same reader.
 * Load opens the file and calls Pass for each round; Pass resets the state of one round and hands
 * control to TagLoop, which reports tags to StartTag and EndTag. These keep flags for the open
 * elements, and the flags decide where a colour, reference or tuple goes. Values take effect in
 * file order, so a name, style or altitude mode applies only to coordinates read after it.
 */
#include "KmlReader.h"
#include "TagLoop.h"
#include "qwxFileCommon.h"

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cmath>
#include <memory>

namespace {

// Builds the result in a second string, so text put in is not searched again and many matches do
// not move the tail each time. An empty from is not allowed, as the search would not advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (text.find(from) == std::string::npos)
        return;
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = text.find(from, pos)) != std::string::npos; pos = at + from.size()) {
        out.append(text, pos, at - pos);
        out.append(to);
    }
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Two hexadecimal digits off the front of text, after blanks and tabs; 0
// and nothing taken when fewer than two characters are left. A character
// that is no hexadecimal digit counts 0.
int TakeHexByte(std::string_view& text)
{
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
        text.remove_prefix(1);
    if (text.size() < 2)
        return 0;
    // The first digit is the high one: "7f" gives 7 * 16 + 15 = 127.
    const int value = HexDigit(text[0]) * 16 + HexDigit(text[1]);
    text.remove_prefix(2);
    return value;
}

// True when [p, last) (after blanks and tabs) starts like a decimal number.
bool StartsNumber(const char* p, const char* last)
{
    while (p < last && (*p == ' ' || *p == '\t'))
        ++p;
    return p < last && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.');
}

// Ids pass through LabelText here, as references do in ReadStyleUrl, so that both sides of the
// exact comparison in KMLStyleList::Find are prepared alike. A missing attribute gives an empty
// string.
wxString AttributeText(const MarkupTag& tag, std::string_view name)
{
    std::string_view value;
    if (!tag.Attribute(name, value))
        return wxString();
    std::string decoded;
    AppendDecoded(value, decoded);
    return LabelText(decoded);
}

} // namespace

bool Plotbook::LoadKML(const wxString& path, bool append)
{
    return KmlReader(*this, path).Load(append);
}

KmlReader::KmlReader(Plotbook& l, const wxString& p)
    : list(l), path(p)
{
}

// Switching on the length leaves at most three comparisons for a name. A new name must go under
// the case of its own length, or it comes out as OTHER.
KmlReader::Kind KmlReader::Classify(std::string_view name)
{
    auto is = [&](std::string_view lower) { return NameIs(name, lower); };
    switch (name.size()) {
    case 3:
        return is("kml") ? KML : is("key") ? KEY : OTHER;
    case 4:
        return is("name") ? NAME : OTHER;
    case 5:
        return is("point") ? POINT : is("color") ? COLOR : is("style") ? STYLE : OTHER;
    case 8:
        return is("styleurl") ? STYLEURL : is("stylemap") ? STYLEMAP : OTHER;
    case 9:
        return is("placemark") ? PLACEMARK : is("linestyle") ? LINESTYLE : is("polystyle") ? POLYSTYLE : OTHER;
    case 10:
        return is("linestring") ? LINESTRING : is("linearring") ? LINEARRING : is("labelstyle") ? LABELSTYLE : OTHER;
    case 11:
        return is("coordinates") ? COORDINATES : OTHER;
    case 12:
        return is("altitudemode") ? ALTITUDEMODE : OTHER;
    default:
        return OTHER;
    }
}

// Sets badTag, through which Stopped tells the tag loop to end and Load skips the second pass. A
// later call replaces the reason, so Pass checks badTag before it calls this.
void KmlReader::SetBad(const wxString& reason, long line)
{
    badTag = true;
    badReason = reason;
    badLine = line;
}

void KmlReader::NoteBadValue()
{
    if (adding && badValues++ == 0)
        firstBadValueLine = tags->LineAt(tags->Offset());
}

// Text cut off by the end of the file is still accepted if it holds more than white space. The
// line comes from the tag's offset, so a message names the start of the element.
bool KmlReader::ElementText(std::string& text, uint64_t tagOffset)
{
    const long line = tags->LineAt(tagOffset);
    if (!tags->ReadText(text) && TrimSpace(text).empty()) {
        SetBad(wxS("the file ends inside an element"), line);
        return false;
    }
    return true;
}

void KmlReader::ReadName(uint64_t tagOffset)
{
    const long line = tags->LineAt(tagOffset);
    std::string& text = textScratch;
    std::string& piece = pieceScratch;
    text.clear();
    bool cdata = false;
    while (tags->NextTextPiece(piece, cdata)) {
        if (cdata) {
            // HTML in a CDATA section: its markup goes, its common entities
            // are replaced.
            RemoveAngleBracketRuns(piece);
            // The entities come after the markup is gone, so an angle bracket written as an entity
            // stays in the label.
            ReplaceAll(piece, "&amp;", "&");
            ReplaceAll(piece, "&nbsp;", " ");
            ReplaceAll(piece, "&lt;", "<");
            ReplaceAll(piece, "&gt;", ">");
        }
        if (!tags->TextFits(text.size(), piece.size()))
            return;
        text += piece;
    }
    if (tags->TextTooLong())
        return;
    if (tags->AtEnd() && TrimSpace(text).empty()) {
        SetBad(wxS("the file ends inside an element"), line);
        return;
    }
    record.label = LabelText(text);
}

// Takes the bytes in the order alpha, blue, green, red: "ff0080ff" gives a 255, b 0, g 128, r 255.
// Missing digits count as 0, so "ff00" leaves green and red at 0. Outside the three sub-styles the
// colour is dropped.
void KmlReader::ReadColour(uint64_t tagOffset)
{
    std::string& text = textScratch;
    text.clear();
    if (!ElementText(text, tagOffset))
        return;
    std::string_view digits = TrimSpace(text);
    if (digits.empty())
        return; // an empty element sets no colour
    const int a = TakeHexByte(digits);
    const int b = TakeHexByte(digits);
    const int g = TakeHexByte(digits);
    const int r = TakeHexByte(digits);
    const PackedColour colour(r, g, b, a);
    if (inLineStyle)
        lineColour = colour;
    else if (inLabelStyle)
        labelColour = colour;
    else if (inPolyStyle)
        polyColour = colour;
}

// Works on pointers into the reader's window and moves the reader once, with Consume. For
// "-122.5,37.8,30" it takes -122.5, steps over the comma, takes 37.8, and then may take 30. On
// false, record may already hold values of the refused tuple.
bool KmlReader::ReadTuple(bool keepThird)
{
    const char* first = nullptr;
    const char* last = nullptr;
    tags->Window(1024, first, last);
    if (!StartsNumber(first, last)) {
        // Nothing has been consumed yet, so the unreadable word must be dropped here, or the
        // caller would meet it again.
        tags->DropWord();
        return false;
    }
    double lon = 0.0;
    const char* p = ScanNumber(first, last, lon);
    if (!p) {
        tags->DropWord();
        return false;
    }
    // One separator after the longitude.
    if (p < last && *p != '<' && *p != '\n' && *p != '\r')
        ++p;
    double lat = 0.0;
    bool latOk = StartsNumber(p, last);
    if (latOk) {
        const char* q = ScanNumber(p, last, lat);
        if (q)
            p = q;
        else
            latOk = false;
    }
    record.lon = lon;
    record.lat = lat;
    record.alt = NO_ALTITUDE;
    record.altRef = ALTREF_SEA_LEVEL;
    // A line needs the third value taken even when it is not kept; otherwise the next tuple would
    // start at ",30". A point reads a single tuple, so its leftover does not matter.
    if (p < last && *p == ',' && (keepThird || altitudeGiven)) {
        ++p;
        double alt = 0.0;
        const char* q = ScanNumber(p, last, alt);
        if (q) {
            p = q;
            if (altitudeGiven && std::isfinite(alt)) {
                record.alt = alt;
                record.altRef = list.altRef;
            }
        }
    }
    tags->Consume(p);
    if (!latOk || !std::isfinite(lon) || !std::isfinite(lat)) {
        if (!latOk)
            tags->DropWord();
        return false;
    }
    // Positions off the map are refused as the native reader refuses them.
    return std::fabs(lat) <= 90.0 && std::fabs(lon) <= 360.0;
}

// Coordinates in neither a point nor a line add nothing. The colour is copied into each record
// here, so a style read later does not change records already added.
void KmlReader::ReadCoordinates(uint64_t tagOffset)
{
    if (inPoint) {
        const long line = tags->LineAt(tagOffset);
        if (!tags->SkipSpace()) {
            if (tags->AtEnd())
                SetBad(wxS("the file ends inside an element"), line);
            return; // an empty element adds nothing
        }
        // One tuple; any further ones are passed over.
        const bool ok = ReadTuple(false);
        record.type = POINT_MARKED;
        record.colour = labelColour;
        if (ok) {
            list.push_back(record);
            ++added;
        } else {
            NoteBadValue();
        }
    } else if (inLine) {
        while (tags->SkipSpace()) {
            const uint64_t before = tags->Offset();
            const bool ok = ReadTuple(true);
            if (tags->Offset() == before)
                break; // nothing readable left: never loop on the spot
            record.type = POINT_LINE;
            record.colour = lineColour;
            if (!ok) {
                // A bad first vertex leaves the label in place, so the name goes to the next good
                // one.
                NoteBadValue();
                continue;
            }
            list.push_back(record);
            ++added;
            // Only the first vertex of a line carries the placemark's name.
            record.label.clear();
        }
    }
}

// In a placemark of the second pass the reference sets the current colours; elsewhere its id waits
// in pendingRef for AddStyle. An id that is not found leaves the colours as they are.
void KmlReader::ReadStyleUrl(uint64_t tagOffset)
{
    pendingRef.clear();
    normalPair = false;
    std::string& text = textScratch;
    text.clear();
    if (!ElementText(text, tagOffset))
        return;
    // Only references within the file ("#id") are understood.
    std::string_view ref = TrimSpace(text);
    if (!ref.empty() && ref[0] == '#') {
        ref.remove_prefix(1);
        // The id ends at the first blank or tab: "#road wide" gives "road". With neither, both
        // searches give npos and the rest is kept whole.
        ref = ref.substr(0, std::min(ref.find(' '), ref.find('\t')));
    } else {
        ref = std::string_view();
    }
    if (!(inPlacemark && adding)) {
        pendingRef = LabelText(ref);
        return;
    }
    // Placemarks mostly share a few styles, and no style is added in this
    // pass: the last lookup is kept.
    if (!lastRefValid || ref != lastRef) {
        lastRef.assign(ref);
        lastRefValid = true;
        KMLStyle found;
        // A miss is remembered too, through lastRefFound, so a run of placemarks with the same
        // undefined id costs one search.
        lastRefFound = styles.Find(LabelText(ref), found);
        if (lastRefFound) {
            lastFound[0] = found.lineColour;
            lastFound[1] = found.labelColour;
            lastFound[2] = found.polyColour;
        }
    }
    if (lastRefFound) {
        lineColour = lastFound[0];
        labelColour = lastFound[1];
        polyColour = lastFound[2];
    }
}

// definingStyle decides what the end tag does. When set, the colours are stored under pendingId;
// when not, they simply stay current, so an inline style changes only the colours it names.
void KmlReader::StartStyle(const MarkupTag& tag)
{
    pendingId.clear();
    pendingRef.clear();
    if (inPlacemark || inStyleMap) {
        // An inline style or a style map's own: its colours are the
        // current ones.
        definingStyle = false;
        return;
    }
    definingStyle = true;
    pendingId = AttributeText(tag, "id");
    // Each definition starts from the default colours, not from whatever
    // the previous one set.
    lineColour = labelColour = polyColour = list.defaultColour;
}

// A style without an id cannot be referred to and is left out. The second pass adds none, since
// that would repeat each definition and make Lookup rebuild its index.
void KmlReader::AddStyle()
{
    if (!pendingId.empty() && !adding)
        styles.Append(KMLStyle{pendingId, pendingRef, lineColour, labelColour, polyColour});
}

// The Read methods take text from the same TagLoop that makes this call. A self-closing tag has no
// text, so without the selfClosing checks they could take what follows it.
void KmlReader::StartTag(Kind kind, const MarkupTag& tag)
{
    switch (kind) {
    case KML:
        kmlSeen = true;
        break;
    case PLACEMARK:
        list.AddBreak();
        inPlacemark = true;
        record.lat = record.lon = 0.0;
        record.alt = NO_ALTITUDE;
        record.type = POINT_MARKED;
        record.label.clear();
        record.altRef = ALTREF_SEA_LEVEL;
        lineColour = labelColour = polyColour = list.defaultColour;
        altitudeGiven = false;
        break;
    case POINT:
        list.AddBreak();
        inPoint = true;
        record.type = POINT_MARKED;
        record.lat = record.lon = 0.0;
        record.alt = NO_ALTITUDE;
        record.altRef = ALTREF_SEA_LEVEL;
        break;
    case LINESTRING:
    case LINEARRING:
        inLine = true;
        record.type = POINT_LINE;
        record.lat = record.lon = 0.0;
        break;
    case LINESTYLE:
        inLineStyle = true;
        break;
    case LABELSTYLE:
        inLabelStyle = true;
        break;
    case POLYSTYLE:
        inPolyStyle = true;
        break;
    case NAME:
        // Labels matter only where records are added.
        if (inPlacemark && adding && !tag.selfClosing)
            ReadName(tag.offset);
        break;
    case ALTITUDEMODE: {
        std::string& text = textScratch;
        text.clear();
        if (!tag.selfClosing)
            tags->ReadText(text);
        // Back to the default first, so "clampToGround" or an empty element cancels a mode read
        // earlier in the placemark. The mode then holds until the placemark ends or another one is
        // read.
        list.altRef = ALTREF_SEA_LEVEL;
        altitudeGiven = false;
        if (text.find("absolute") != std::string::npos) {
            altitudeGiven = true;
        } else if (text.find("relativeToGround") != std::string::npos) {
            altitudeGiven = true;
            list.altRef = ALTREF_GROUND;
        }
        break;
    }
    case COLOR:
        if (!tag.selfClosing)
            ReadColour(tag.offset);
        break;
    case COORDINATES:
        if (inPlacemark && adding && !tag.selfClosing)
            ReadCoordinates(tag.offset);
        break;
    case STYLE:
        StartStyle(tag);
        break;
    case STYLEMAP:
        inStyleMap = true;
        normalPair = false;
        pendingId = AttributeText(tag, "id");
        pendingRef.clear();
        break;
    case KEY:
        if (inStyleMap) {
            std::string& text = textScratch;
            text.clear();
            if (!tag.selfClosing)
                tags->ReadText(text);
            // The key has to come before the styleUrl of its pair. A key such as "highlight"
            // clears the flag, so that pair's reference is passed over.
            normalPair = text.find("normal") != std::string::npos;
        }
        break;
    case STYLEURL:
        // In a style map only the "normal" pair's reference counts.
        if ((!inStyleMap || normalPair) && !tag.selfClosing)
            ReadStyleUrl(tag.offset);
        break;
    case OTHER:
        break;
    }
}

// The breaks after a line, a point and a placemark separate their records from those that follow,
// so two lines in one placemark stay apart.
void KmlReader::EndTag(Kind kind)
{
    switch (kind) {
    case LINESTRING:
    case LINEARRING:
        inLine = false;
        list.AddBreak();
        break;
    case POINT:
        inPoint = false;
        list.AddBreak();
        break;
    case PLACEMARK:
        inPlacemark = false;
        list.AddBreak();
        altitudeGiven = false;
        list.altRef = ALTREF_SEA_LEVEL;
        pendingRef.clear();
        break;
    case LINESTYLE:
        inLineStyle = false;
        break;
    case LABELSTYLE:
        inLabelStyle = false;
        break;
    case POLYSTYLE:
        inPolyStyle = false;
        break;
    case STYLE:
        if (definingStyle)
            AddStyle();
        definingStyle = false;
        inLineStyle = inLabelStyle = inPolyStyle = false;
        if (!inStyleMap) {
            pendingId.clear();
            pendingRef.clear();
        }
        break;
    case STYLEMAP:
        // When the map has a reference, Find moves on to that style and the colours stored here
        // are not used.
        AddStyle();
        pendingId.clear();
        pendingRef.clear();
        normalPair = false;
        inStyleMap = false;
        break;
    default:
        break;
    }
}

// Runs through the whole file once. The state of one pass is reset here, while kmlSeen, the error
// and the counts are kept for the whole load.
bool KmlReader::Pass()
{
    record = MapPoint();
    lineColour = labelColour = polyColour = list.defaultColour;
    inPlacemark = inPoint = inLine = false;
    inLineStyle = inLabelStyle = inPolyStyle = false;
    definingStyle = inStyleMap = normalPair = false;
    altitudeGiven = false;
    pendingId.clear();
    pendingRef.clear();
    list.altRef = ALTREF_SEA_LEVEL;
    lastRefValid = false;

    const TagLoop::Status status = tags->Run(*this);
    // A reason set while an element was read is kept in preference to the loop's status. The shift
    // by 20 turns bytes into MiB: 1048576 >> 20 is 1.
    if (!badTag && status == TagLoop::EMPTY_NAME)
        SetBad(wxS("empty tag"), tags->ErrorLine());
    else if (!badTag && status == TagLoop::TOO_LONG)
        SetBad(wxString::Format(wxS("a tag with no \">\" within %zu bytes"), TagLoop::MAX_TAG), tags->ErrorLine());
    else if (!badTag && status == TagLoop::TEXT_TOO_LONG)
        SetBad(wxString::Format(wxS("an element text longer than %zu MiB (%zu bytes)"), TagLoop::MAX_TEXT >> 20,
                                TagLoop::MAX_TEXT),
               tags->ErrorLine());
    list.AddBreak();
    return !badTag;
}

bool KmlReader::Load(bool append)
{
    list.currentColour = list.defaultColour;
    list.altRef = ALTREF_SEA_LEVEL;
    const Plotbook::LoadStart start = list.BeginLoad(path, append);
    std::unique_ptr<wxFFileInputStream> file = list.OpenForLoad(path, start);
    if (!file)
        return false;
    TagLoop loop(file->GetFile()->fp(), "kml", path);
    tags = &loop;

    bool rewindFailed = false;
    // An error in the first pass makes the second pointless, because the load will be undone
    // anyway.
    for (int pass = 1; pass <= 2 && !badTag; ++pass) {
        if (pass == 2 && !loop.Rewind()) {
            rewindFailed = true;
            break;
        }
        adding = pass == 2;
        Pass();
    }
    tags = nullptr;
    // LoadData undoes a load whose file could not be read whole.
    if (loop.ReadError())
        list.readFailed = true;

    // list.empty() looks at the whole list, so an appending load that adds nothing to existing
    // records still succeeds, with the warning below.
    if (list.empty() || badTag || !kmlSeen || rewindFailed) {
        list.UndoLoad(start, true);
        // The order matters when several causes hold: a file without a kml element is reported as
        // such even if a bad tag ended the run.
        if (rewindFailed)
            wxLogError(wxS("Failed to read the KML file a second time:\n%s"), path);
        else if (!kmlSeen)
            wxLogError(wxS("Not a KML file (no kml element found):\n%s"), path);
        else if (badTag)
            wxLogError(wxS("Invalid KML file:\n%s\n\nLine %ld: %s; nothing was loaded."), path, badLine, badReason);
        else
            wxLogError(wxS("No placemarks with coordinates found in KML file:\n%s"), path);
        return false;
    }

    if (added == 0)
        wxLogWarning(wxS("No placemarks with coordinates found in KML file:\n%s"), path);
    if (badValues > 0)
        wxLogWarning(wxS("Skipped %d coordinate(s) that are not numbers or lie off the map (first at line %ld) in KML file:\n%s"),
                     badValues, firstBadValueLine, path);
    if (loop.CutTagLine() > 0)
        wxLogWarning(wxS("The KML file ends inside a tag (line %ld); what came before it was loaded:\n%s"),
                     loop.CutTagLine(), path);
    return true;
}

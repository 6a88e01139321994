// KML reader and writer.
//
// The reader scans the file tag by tag (MarkupScanner.h) in two passes: styles
// may be defined after the placemarks that use them, so the first pass
// collects the style definitions and the second resolves the placemarks'
// style references and adds the records. The writer builds the document with
// the toolkit's XML classes and saves it in one go.
#include "KMLStyleList.h"
#include "NumberHelpers.h"
#include "MarkupScanner.h"
#include "Plotbook.h"
#include "SafeSave.h"
#include "qwxFileCommon.h"

#include "CNumbers.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/buffer.h>
#include <wx/ffile.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <cmath>
#include <iterator>
#include <memory>

namespace {

const wxString KML_NAMESPACE(wxS("http://www.opengis.net/kml/2.2"));

// The value of id="..." in a start tag, or empty.
wxString ReadIdAttribute(const wxString& tag)
{
    size_t pos = tag.find(wxS("id=\""));
    if (pos == wxString::npos)
        return wxString();
    wxString rest = tag.substr(pos + 3); // from the opening quote
    return NextToken(rest, '"');
}

// Decodes the predefined XML entities and numeric character references of
// element text in one pass ("&amp;lt;" gives "&lt;"). Anything else that
// starts with "&" is kept as written.
wxString DecodeEntities(const wxString& text)
{
    if (text.find('&') == wxString::npos)
        return text;
    wxString out;
    out.reserve(text.length());
    const size_t len = text.length();
    size_t i = 0;
    while (i < len) {
        wxUniChar c = text[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        size_t semi = text.find(';', i + 1);
        if (semi == wxString::npos || semi - i > 12) {
            out += c;
            ++i;
            continue;
        }
        wxString name = text.substr(i + 1, semi - i - 1);
        wxString decoded;
        if (name == wxS("amp"))
            decoded = wxS("&");
        else if (name == wxS("lt"))
            decoded = wxS("<");
        else if (name == wxS("gt"))
            decoded = wxS(">");
        else if (name == wxS("quot"))
            decoded = wxS("\"");
        else if (name == wxS("apos"))
            decoded = wxS("'");
        else if (name.length() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            wxString digits = name.substr(hex ? 2 : 1);
            unsigned long value = 0;
            bool ok = !digits.empty();
            for (wxUniChar d : digits) {
                int v = -1;
                if (d >= '0' && d <= '9')
                    v = static_cast<int>(d.GetValue() - '0');
                else if (hex && d >= 'a' && d <= 'f')
                    v = static_cast<int>(d.GetValue() - 'a') + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = static_cast<int>(d.GetValue() - 'A') + 10;
                if (v < 0) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
                if (value > 0x10FFFF) {
                    ok = false;
                    break;
                }
            }
            if (ok && value != 0 && (value < 0xD800 || value > 0xDFFF))
                decoded = wxString(wxUniChar(static_cast<wxUint32>(value)));
        }
        if (decoded.empty()) {
            out += c;
            ++i;
            continue;
        }
        out += decoded;
        i = semi + 1;
    }
    return out;
}

// True when text (after blanks and tabs) starts like a decimal number.
bool StartsNumber(const wxString& text)
{
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\t')
            continue;
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }
    return false;
}

// Drops one unreadable coordinate value: up to the next white space or "<".
void DropWord(wxString& buffer)
{
    size_t i = 0;
    while (i < buffer.length()) {
        wxUniChar c = buffer[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '<')
            break;
        ++i;
    }
    buffer.erase(0, i == 0 ? 1 : i);
}

// Characters that XML 1.0 does not allow in a document, even escaped.
bool IsXmlChar(wxUint32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

wxString XmlSafeText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        if (IsXmlChar(c.GetValue()))
            out += c;
    }
    return out;
}

// Comment text that cannot end the comment early or make it ill-formed:
// no "--" inside and no "-" at the end.
wxString SafeCommentText(wxString text)
{
    text = XmlSafeText(text);
    while (text.Replace(wxS("--"), wxS("- -")) > 0) {
    }
    if (text.EndsWith(wxS("-")))
        text += ' ';
    return text;
}

wxString VertexText(const MapPoint& p)
{
    double alt = p.alt > NO_ALTITUDE ? p.alt : 0.0;
    return wxString::FromUTF8(cnum::Format("%f,%f,%f\n", p.lon, p.lat, alt));
}

wxString AltitudeModeText(const MapPoint& p)
{
    if (!(p.alt > NO_ALTITUDE))
        return wxS("clampToGround");
    return p.altRef == ALTREF_GROUND ? wxS("relativeToGround") : wxS("absolute");
}

wxXmlNode* AddTextElement(wxXmlNode* parent, const wxString& name, const wxString& text)
{
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    parent->AddChild(element);
    return element;
}

wxXmlNode* AddElement(wxXmlNode* parent, const wxString& name)
{
    wxXmlNode* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    parent->AddChild(element);
    return element;
}

} // namespace

// ---------------------------------------------------------------------------
// Reader

bool Plotbook::LoadKML(const wxString& path, bool append)
{
    currentColour = defaultColour;
    altRef = ALTREF_SEA_LEVEL;
    const LoadStart start = BeginLoad(path, append);
    std::unique_ptr<wxFFileInputStream> file = OpenForLoad(path, start);
    if (!file)
        return false;
    MarkupStream stream(*file);

    KMLStyleList styles;
    bool kmlSeen = false;
    bool badTag = false;
    wxString badReason;
    long badLine = 0;
    int splitTags = 0;
    long firstSplitLine = 0;
    int badValues = 0;
    long firstBadValueLine = 0;
    size_t added = 0;
    bool rewindFailed = false;
    wxString rootPrefix;

    for (int pass = 1; pass <= 2 && !badTag; ++pass) {
        if (pass == 2 && !stream.Rewind()) {
            rewindFailed = true;
            break;
        }
        const bool adding = pass == 2;
        MapPoint record;
        wxColour lineColour = defaultColour;
        wxColour labelColour = defaultColour;
        wxColour polyColour = defaultColour;
        bool inPlacemark = false, inPoint = false, inLine = false;
        bool inLineStyle = false, inLabelStyle = false, inPolyStyle = false;
        bool definingStyle = false, inStyleMap = false, normalPair = false;
        bool altitudeGiven = false;
        wxString pendingId, pendingRef;
        altRef = ALTREF_SEA_LEVEL;

        wxString buffer;
        wxString tag;
        bool atEnd = false;

        auto setBad = [&](const wxString& reason, long line) {
            badTag = true;
            badReason = reason;
            badLine = line;
        };
        // Makes the buffer hold the element's text; false (and bad) when the
        // file ends first.
        auto needText = [&]() {
            const long tagLine = stream.LineNumber();
            SkipBlankLines(buffer, stream);
            if (buffer.empty()) {
                setBad(wxS("the file ends inside an element"), tagLine);
                return false;
            }
            return true;
        };
        auto noteBadValue = [&]() {
            if (adding && badValues++ == 0)
                firstBadValueLine = stream.LineNumber();
        };
        // Reads "lon,lat[,alt]" from the buffer into record; false when the
        // tuple holds no usable coordinates (it is then dropped).
        auto readTuple = [&](bool keepThird) {
            if (!StartsNumber(buffer)) {
                DropWord(buffer);
                return false;
            }
            double lon = ParseDouble(buffer, true);
            bool latOk = StartsNumber(buffer);
            double lat = latOk ? ParseDouble(buffer, false) : 0.0;
            record.lon = lon;
            record.lat = lat;
            record.alt = NO_ALTITUDE;
            record.altRef = ALTREF_SEA_LEVEL;
            if (!buffer.empty() && buffer[0] == ',' && (keepThird || altitudeGiven)) {
                buffer.erase(0, 1);
                double alt = ParseDouble(buffer, false);
                if (altitudeGiven && std::isfinite(alt)) {
                    record.alt = alt;
                    record.altRef = altRef;
                }
            }
            if (!latOk || !std::isfinite(lon) || !std::isfinite(lat)) {
                if (!latOk)
                    DropWord(buffer);
                return false;
            }
            // Positions off the map are refused as the native reader refuses them.
            if (std::fabs(lat) > 90.0 || std::fabs(lon) > 360.0)
                return false;
            return true;
        };

        auto endTag = [&](const wxString& name) {
            if (name == wxS("linestring") || name == wxS("linearring")) {
                inLine = false;
                AddBreak();
            } else if (name == wxS("point")) {
                inPoint = false;
                AddBreak();
            } else if (name == wxS("placemark")) {
                inPlacemark = false;
                AddBreak();
                altitudeGiven = false;
                altRef = ALTREF_SEA_LEVEL;
                pendingRef.clear();
            } else if (name == wxS("linestyle")) {
                inLineStyle = false;
            } else if (name == wxS("labelstyle")) {
                inLabelStyle = false;
            } else if (name == wxS("polystyle")) {
                inPolyStyle = false;
            } else if (name == wxS("style")) {
                if (definingStyle && !pendingId.empty() && !adding)
                    styles.Append(KMLStyle{pendingId, pendingRef, lineColour, labelColour, polyColour});
                definingStyle = false;
                inLineStyle = inLabelStyle = inPolyStyle = false;
                if (!inStyleMap) {
                    pendingId.clear();
                    pendingRef.clear();
                }
            } else if (name == wxS("stylemap")) {
                if (!pendingId.empty() && !adding)
                    styles.Append(KMLStyle{pendingId, pendingRef, lineColour, labelColour, polyColour});
                pendingId.clear();
                pendingRef.clear();
                normalPair = false;
                inStyleMap = false;
            }
        };

        while (!badTag) {
            if (!ReadNextTag(buffer, stream, tag, atEnd)) {
                if (buffer.empty())
                    break; // file exhausted
                // A comment or CDATA section that opens on a line without a
                // ">" is skipped whole, so that nothing commented out loads.
                if (buffer.StartsWith(wxS("<!--"))) {
                    buffer.erase(0, 4);
                    SkipToText(buffer, stream, wxS("-->"));
                    continue;
                }
                if (buffer.StartsWith(wxS("<![CDATA["))) {
                    buffer.erase(0, 9);
                    SkipToText(buffer, stream, wxS("]]>"));
                    continue;
                }
                if (!adding && StartsSplitTag(buffer) && splitTags++ == 0)
                    firstSplitLine = stream.LineNumber();
                DropToNextTag(buffer);
                continue;
            }
            bool closing = false;
            bool selfContained = false;
            wxString name = ParseTagName(tag, closing, selfContained);
            if (name.empty()) {
                setBad(wxS("empty tag"), stream.LineNumber());
                break;
            }
            if (name[0] == '!') {
                if (tag.Contains(wxS("<![CDATA"))) {
                    if (!tag.Contains(wxS("]]>")))
                        SkipToText(buffer, stream, wxS("]]>"));
                } else if (tag.Contains(wxS("<!--"))) {
                    if (!tag.Contains(wxS("-->")))
                        SkipToText(buffer, stream, wxS("-->"));
                }
                continue;
            }
            name = LocalTagName(name, closing, wxS("kml"), rootPrefix);
            if (closing) {
                endTag(name);
                continue;
            }

            if (name == wxS("kml")) {
                kmlSeen = true;
            } else if (name == wxS("placemark")) {
                AddBreak();
                inPlacemark = true;
                record = MapPoint(0.0, 0.0, NO_ALTITUDE, POINT_MARKED, wxString(), record.colour,
                                  ALTREF_SEA_LEVEL);
                lineColour = labelColour = polyColour = defaultColour;
                altitudeGiven = false;
            } else if (name == wxS("point")) {
                AddBreak();
                inPoint = true;
                record.type = POINT_MARKED;
                record.lat = record.lon = 0.0;
                record.alt = NO_ALTITUDE;
                record.altRef = ALTREF_SEA_LEVEL;
            } else if (name == wxS("linestring") || name == wxS("linearring")) {
                inLine = true;
                record.type = POINT_LINE;
                record.lat = record.lon = 0.0;
            } else if (name == wxS("linestyle")) {
                inLineStyle = true;
            } else if (name == wxS("labelstyle")) {
                inLabelStyle = true;
            } else if (name == wxS("polystyle")) {
                inPolyStyle = true;
            } else if (name == wxS("name")) {
                if (inPlacemark && needText()) {
                    wxString text;
                    if (buffer[0] == '<') {
                        // Only a CDATA section right at the start is the name;
                        // a later one belongs to another element.
                        if (buffer.StartsWith(wxS("<![CDATA["))) {
                            buffer.erase(0, 9);
                            if (!needText())
                                break;
                            size_t close = buffer.find(wxS("]]>"));
                            if (close == wxString::npos) {
                                text.swap(buffer);
                            } else {
                                text = buffer.substr(0, close);
                                buffer.erase(0, close + 3);
                            }
                            StripTags(text);
                            text.Replace(wxS("&amp;"), wxS("&"));
                            text.Replace(wxS("&nbsp;"), wxS(" "));
                            text.Replace(wxS("&lt;"), wxS("<"));
                            text.Replace(wxS("&gt;"), wxS(">"));
                        }
                    } else {
                        size_t lt = buffer.find('<');
                        if (lt == wxString::npos) {
                            text.swap(buffer); // the name goes on past this line
                        } else {
                            text = buffer.substr(0, lt);
                            buffer.erase(0, lt);
                        }
                        text = DecodeEntities(text);
                    }
                    TrimLeftChars(text, wxS(" "));
                    TrimRightChars(text, wxS(" "));
                    record.label = text;
                }
            } else if (name == wxS("altitudemode")) {
                SkipBlankLines(buffer, stream);
                altRef = ALTREF_SEA_LEVEL;
                altitudeGiven = false;
                if (buffer.Contains(wxS("absolute"))) {
                    altitudeGiven = true;
                } else if (buffer.Contains(wxS("relativeToGround"))) {
                    altitudeGiven = true;
                    altRef = ALTREF_GROUND;
                }
            } else if (name == wxS("color")) {
                if (!needText())
                    break;
                // An empty element sets no colour and keeps its end tag.
                if (buffer[0] != '<') {
                    int a = ParseHexByte(buffer);
                    int b = ParseHexByte(buffer);
                    int g = ParseHexByte(buffer);
                    int r = ParseHexByte(buffer);
                    wxColour colour(r, g, b, a);
                    if (inLineStyle)
                        lineColour = colour;
                    else if (inLabelStyle)
                        labelColour = colour;
                    else if (inPolyStyle)
                        polyColour = colour;
                }
            } else if (name == wxS("coordinates")) {
                if (inPlacemark && inPoint) {
                    if (!needText())
                        break;
                    if (buffer[0] != '<') {
                        bool ok = readTuple(false);
                        record.type = POINT_MARKED;
                        record.colour = labelColour;
                        if (ok && adding) {
                            push_back(record);
                            ++added;
                        } else if (!ok) {
                            noteBadValue();
                        }
                    }
                } else if (inPlacemark && inLine) {
                    for (;;) {
                        SkipBlankLines(buffer, stream);
                        if (buffer.empty() || buffer[0] == '<')
                            break;
                        bool ok = readTuple(true);
                        record.type = POINT_LINE;
                        record.colour = lineColour;
                        if (!ok) {
                            noteBadValue();
                            continue;
                        }
                        if (adding) {
                            push_back(record);
                            ++added;
                        }
                        record.label.clear();
                    }
                }
            } else if (name == wxS("style")) {
                pendingId.clear();
                pendingRef.clear();
                if (inPlacemark || inStyleMap) {
                    definingStyle = false;
                } else {
                    definingStyle = true;
                    pendingId = ReadIdAttribute(tag);
                    // Each definition starts from the default colours, not
                    // from whatever the previous one set.
                    lineColour = labelColour = polyColour = defaultColour;
                }
            } else if (name == wxS("stylemap")) {
                inStyleMap = true;
                normalPair = false;
                pendingId = ReadIdAttribute(tag);
                pendingRef.clear();
            } else if (name == wxS("key")) {
                if (inStyleMap) {
                    SkipBlankLines(buffer, stream);
                    normalPair = buffer.Contains(wxS("normal"));
                }
            } else if (name == wxS("styleurl")) {
                if (!inStyleMap || normalPair) {
                    pendingRef.clear();
                    normalPair = false;
                    if (!needText())
                        break;
                    if (buffer[0] == '#') {
                        size_t end = buffer.find_first_of(wxS("\t <"), 1);
                        pendingRef = buffer.substr(1, end == wxString::npos ? wxString::npos : end - 1);
                    }
                    if (inPlacemark && adding) {
                        KMLStyle found;
                        if (styles.Find(pendingRef, found)) {
                            lineColour = found.lineColour;
                            labelColour = found.labelColour;
                            polyColour = found.polyColour;
                        }
                    }
                }
            }
            if (selfContained)
                endTag(name);
        }
        AddBreak();
    }

    if (empty() || badTag || !kmlSeen || rewindFailed) {
        UndoLoad(start, true);
        if (rewindFailed)
            wxLogError(wxS("Failed to read the KML file a second time:\n%s"), path);
        else if (badTag)
            wxLogError(wxS("Invalid KML file:\n%s\n\nLine %ld: %s; nothing was loaded."), path,
                       badLine, badReason);
        else if (!kmlSeen)
            wxLogError(wxS("Not a KML file (no kml element found):\n%s"), path);
        else
            wxLogError(wxS("No placemarks with coordinates found in KML file:\n%s"), path);
        return false;
    }

    if (added == 0)
        wxLogWarning(wxS("No placemarks with coordinates found in KML file:\n%s"), path);
    WarnSplitTags(splitTags, firstSplitLine, wxS("KML"), path);
    if (badValues > 0)
        wxLogWarning(wxS("Skipped %d coordinate(s) that are not numbers or lie off the map (first at line %ld) in KML file:\n%s"),
                     badValues, firstBadValueLine, path);
    return true;
}

// ---------------------------------------------------------------------------
// Writer

wxString Plotbook::ColourToKML(const wxColour& colour)
{
    if (!colour.IsOk())
        return wxS("ff000000");
    return wxString::FromUTF8(cnum::Format("%02x%02x%02x%02x", colour.Alpha(), colour.Blue(),
                                           colour.Green(), colour.Red()));
}

wxXmlNode* Plotbook::AddKMLPlacemark(wxXmlNode* parent, const MapPoint& record, bool line)
{
    const wxString label = XmlSafeText(record.label);
    wxXmlNode* placemark = AddElement(parent, wxS("Placemark"));
    if (!label.empty())
        AddTextElement(placemark, wxS("name"), label);
    wxXmlNode* style = AddElement(placemark, wxS("Style"));
    if (!label.empty()) {
        wxXmlNode* labelStyle = AddElement(style, wxS("LabelStyle"));
        AddTextElement(labelStyle, wxS("color"), ColourToKML(record.colour));
        AddTextElement(labelStyle, wxS("colorMode"), wxS("normal"));
        AddTextElement(labelStyle, wxS("scale"), wxS("2"));
    }
    wxXmlNode* geometry;
    if (line) {
        wxXmlNode* lineStyle = AddElement(style, wxS("LineStyle"));
        AddTextElement(lineStyle, wxS("color"), ColourToKML(record.colour));
        AddTextElement(lineStyle, wxS("width"), wxS("2"));
        geometry = AddElement(placemark, wxS("LineString"));
        AddTextElement(geometry, wxS("tessellate"), wxS("1"));
    } else {
        geometry = AddElement(placemark, wxS("Point"));
    }
    AddTextElement(geometry, wxS("altitudeMode"), AltitudeModeText(record));
    return AddTextElement(geometry, wxS("coordinates"), VertexText(record));
}

void Plotbook::SaveKML(const wxString& path, const wxString& header)
{
    if (empty()) {
        wxLogError(wxS("Found no data to save!  "));
        return;
    }
    if (path.empty())
        return;

    wxXmlDocument doc;
    doc.SetVersion(wxS("1.0"));
    doc.SetFileEncoding(wxS("UTF-8"));
    doc.SetFileType(wxTextFileType_Dos);
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("kml"));
    root->AddAttribute(wxS("xmlns"), KML_NAMESPACE);
    doc.SetRoot(root);

    wxString comment = header;
    comment.Replace(wxS("//"), wxString());
    comment.Replace(wxS("-->"), wxString());
    comment = SafeCommentText(comment);
    if (!wxString(comment).Trim(true).Trim(false).empty())
        doc.AppendToProlog(new wxXmlNode(wxXML_COMMENT_NODE, wxS("comment"), comment));

    wxXmlNode* document = AddElement(root, wxS("Document"));

    // The view opens on the first record, or on a distance circle's centre
    // rather than its radius record.
    const_iterator view = begin();
    while (view != end() && view->type == POINT_BREAK)
        ++view;
    if (view != end() && view->type == POINT_CIRCLE && std::next(view) != end())
        ++view;
    const MapPoint viewPoint = view != end() ? *view : front();
    wxXmlNode* lookAt = AddElement(document, wxS("LookAt"));
    AddTextElement(lookAt, wxS("altitudeMode"), wxS("clampToGround"));
    AddTextElement(lookAt, wxS("altitude"), wxS("0"));
    AddTextElement(lookAt, wxS("heading"), wxS("0"));
    AddTextElement(lookAt, wxS("tilt"), wxS("0"));
    AddTextElement(lookAt, wxS("range"), wxS("5000000"));
    AddTextElement(lookAt, wxS("longitude"), FormatNumber(viewPoint.lon, 6));
    AddTextElement(lookAt, wxS("latitude"), FormatNumber(viewPoint.lat, 6));

    // Placemarks are built under a scratch parent and moved to the end of
    // the document; appending to a long child list one by one would walk
    // the whole list each time.
    wxXmlNode* lastInDocument = lookAt;
    auto addPlacemark = [&](const MapPoint& record, bool line) {
        wxXmlNode scratch(wxXML_ELEMENT_NODE, wxS("Document"));
        wxXmlNode* coordinates = AddKMLPlacemark(&scratch, record, line);
        wxXmlNode* placemark = scratch.GetChildren();
        scratch.RemoveChild(placemark);
        document->InsertChildAfter(placemark, lastInDocument);
        lastInDocument = placemark;
        return coordinates;
    };

    for (const MapPoint& record : *this) {
        if (record.type == POINT_MARKED)
            addPlacemark(record, false);
    }

    bool lineOpen = false;
    wxXmlNode* coordinates = nullptr;
    wxXmlNode* lastVertex = nullptr;
    for (const_iterator it = begin(); it != end(); ++it) {
        if (it->type == POINT_BREAK) {
            lineOpen = false;
            continue;
        }
        if (lineOpen) {
            wxXmlNode* vertex = new wxXmlNode(wxXML_TEXT_NODE, wxString(), VertexText(*it));
            coordinates->InsertChildAfter(vertex, lastVertex);
            lastVertex = vertex;
            continue;
        }
        const_iterator next = std::next(it);
        if (next == end() || next->type == POINT_BREAK)
            continue;
        if (it->type == POINT_CIRCLE) {
            // Skip the radius record and the centre: the line is the ring.
            it = next;
            ++it;
            if (it == end())
                break;
            if (it->type == POINT_BREAK) {
                continue;
            }
        }
        coordinates = addPlacemark(*it, true);
        lastVertex = coordinates->GetChildren();
        lineOpen = true;
    }

    // A failed save leaves an earlier file intact.
    const SaveOutcome outcome = SaveReplacing(path, [&doc](wxOutputStream& out) {
        return doc.Save(out, 2);
    });
    if (outcome != SaveOutcome::Saved)
        FileWriteErrorMessage(path);
}

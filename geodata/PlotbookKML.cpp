// KML writer: builds the document with the toolkit's XML classes and saves
// it in one go. The reader is KmlReader.
#include "NumberHelpers.h"
#include "Plotbook.h"
#include "PlotbookNative.h"
#include "PointListText.h"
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

// Characters that XML 1.0 does not allow in a document, even escaped.
bool IsXmlChar(wxUint32 c)
{
    // Tab, line feed and carriage return are the only characters below 0x20 that pass. The
    // surrogates 0xD800 to 0xDFFF and the values 0xFFFE and 0xFFFF fall in the gaps between the
    // ranges.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Drops disallowed characters without a substitute, so a text made up only of them comes back
// empty. Callers therefore test for emptiness after this call, not before it.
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
    // One pass is not enough for longer runs: "---" first becomes "- --" and only the second pass
    // gives "- - -". The loop ends because the replacement itself holds no pair.
    while (text.Replace(wxS("--"), wxS("- -")) > 0) {
    }
    // A final "-" would run into the closing mark of the comment and form "--->", which XML
    // forbids.
    if (text.EndsWith(wxS("-")))
        text += ' ';
    return text;
}

wxString VertexText(const MapPoint& p) { return wxString::FromUTF8(KmlVertexText(p.lon, p.lat, p.alt)); }

wxString AltitudeModeText(const MapPoint& p)
{
    // The negated comparison also sends a NaN altitude to the ground, where "p.alt <= NO_ALTITUDE"
    // would let it through as a height.
    if (!(p.alt > NO_ALTITUDE))
        return wxS("clampToGround");
    return p.altRef == ALTREF_GROUND ? wxS("relativeToGround") : wxS("absolute");
}

// Returns the element, not its text node. The text is the element's first child, which SaveKML
// relies on when it adds further vertices behind it.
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

// Removes "//" wherever it stands, not just at the start of a line, so "a//b" becomes "ab". The
// end mark "-->" has to go before SafeCommentText runs, which would otherwise split it and leave
// "- ->" in the text.
wxString plotbook_native::KmlHeaderComment(const wxString& header)
{
    wxString comment = header;
    comment.Replace(wxS("//"), wxString());
    comment.Replace(wxS("-->"), wxString());
    comment = SafeCommentText(comment);
    // Trim changes the string it is called on, so the test works on a copy and the returned
    // comment keeps its outer blanks.
    if (wxString(comment).Trim(true).Trim(false).empty())
        return wxString();
    return comment;
}

// ---------------------------------------------------------------------------
// Writer

wxString Plotbook::ColourToKML(PackedColour colour)
{
    return wxString::FromUTF8(KmlColourText(colour));
}

// Builds the placemark from one record and returns its "coordinates" element, so that SaveKML can
// go on adding vertices to a line. The name, colour and altitude mode of a whole line are
// therefore those of its first record; later records give only their positions.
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

bool Plotbook::SaveKML(const wxString& path, const wxString& header)
{
    if (empty()) {
        wxLogError(wxS("Found no data to save!  "));
        return false;
    }
    if (path.empty())
        return false;

    wxXmlDocument doc;
    doc.SetVersion(wxS("1.0"));
    doc.SetFileEncoding(wxS("UTF-8"));
    doc.SetFileType(wxTextFileType_Dos);
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("kml"));
    root->AddAttribute(wxS("xmlns"), KML_NAMESPACE);
    // From here doc owns the tree, and the nodes hung below the root are freed with it on
    // whichever return is taken.
    doc.SetRoot(root);

    const wxString comment = plotbook_native::KmlHeaderComment(header);
    if (!comment.empty())
        doc.AppendToProlog(new wxXmlNode(wxXML_COMMENT_NODE, wxS("comment"), comment));

    wxXmlNode* document = AddElement(root, wxS("Document"));

    // The view opens on the first record, or on a distance circle's centre
    // rather than its radius record.
    const_iterator view = begin();
    while (view != end() && view->type == POINT_BREAK)
        ++view;
    // The first record of a circle carries the radius in its latitude field (see AddCircle), so
    // using it would aim the view at a meaningless place. A circle record that ends the list has
    // no centre after it and is used as it is.
    if (view != end() && view->type == POINT_CIRCLE && std::next(view) != end())
        ++view;
    // A list of nothing but breaks leaves view at the end; front() is valid then because the empty
    // list was refused above.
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
        // The scratch node deletes its remaining children when it goes out of scope, so the
        // placemark must be detached before the document takes it over.
        scratch.RemoveChild(placemark);
        document->InsertChildAfter(placemark, lastInDocument);
        lastInDocument = placemark;
        return coordinates;
    };

    // Marked points get their Point placemarks ahead of the lines. The second pass does not leave
    // them out: a marked record with a neighbour before the next break becomes a vertex of a line
    // as well.
    for (const MapPoint& record : *this) {
        if (record.type == POINT_MARKED)
            addPlacemark(record, false);
    }

    bool lineOpen = false;
    wxXmlNode* coordinates = nullptr;
    wxXmlNode* lastVertex = nullptr;
    // coordinates and lastVertex are meaningful only while lineOpen is true; a break closes the
    // line, and the next segment sets both anew.
    for (const_iterator it = begin(); it != end(); ++it) {
        if (it->type == POINT_BREAK) {
            lineOpen = false;
            continue;
        }
        if (lineOpen) {
            // Each vertex is a text node of its own, linked behind the previous one, so the cost
            // of adding it does not grow with the length of the line.
            wxXmlNode* vertex = new wxXmlNode(wxXML_TEXT_NODE, wxString(), VertexText(*it));
            coordinates->InsertChildAfter(vertex, lastVertex);
            lastVertex = vertex;
            continue;
        }
        const_iterator next = std::next(it);
        // A record alone between breaks has nothing to connect to and makes no line.
        if (next == end() || next->type == POINT_BREAK)
            continue;
        if (it->type == POINT_CIRCLE) {
            // Skip the radius record and the centre: the line is the ring.
            it = next;
            ++it;
            // The loop's own increment must not step past the end, hence break here. After a break
            // record, continue is enough, since no line is open yet.
            if (it == end())
                break;
            if (it->type == POINT_BREAK) {
                continue;
            }
        }
        coordinates = addPlacemark(*it, true);
        // The first vertex is the text node that AddKMLPlacemark already put in; the following
        // ones are inserted after it.
        lastVertex = coordinates->GetChildren();
        lineOpen = true;
    }

    // A failed save leaves an earlier file intact.
    const SaveOutcome outcome = SaveReplacing(path, [&doc](wxOutputStream& out) {
        return doc.Save(out, 2);
    });
    if (outcome != SaveOutcome::Saved) {
        FileWriteErrorMessage(path);
        return false;
    }
    return true;
}

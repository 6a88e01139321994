// The three point-list writers for the records of a line layer: vertices
// (POINT_LINE, no altitude, no label, an opaque colour) and breaks. Each
// writes what the record list's writer writes for them, a record at a
// time; the layer is walked entry by entry so that a cancel is seen soon.
#include "LineLayerFile.h"

#include "CNumbers.h"
#include "CWorld.h"
#include "NumberHelpers.h"
#include "PlotbookNative.h"
#include "PointListText.h"
#include "SafeSave.h"
#include "qwxFileCommon.h"
#include "wxJSONFile.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Counted in records, but checked between entries, so the gap between two questions can run over
// by the records of one entry.
constexpr std::uint64_t kAskEvery = 4096;

// Counts the records walked and asks progress now and then.
class Ticker {
public:
    // Only a reference to progress is kept, so the function must outlive the ticker.
    Ticker(const std::function<bool(std::uint64_t, std::uint64_t)>& progress, std::uint64_t total)
        : progress(progress), total(total)
    {
    }
    // False once cancelled.
    bool Tick(std::uint64_t records)
    {
        done += records;
        // An empty progress function means the walk cannot be cancelled. nextAsk starts at 0, so
        // the first call asks at once; between questions the earlier answer stands, and a cancel
        // is never taken back.
        if (!progress || done < nextAsk) return !cancelled;
        nextAsk = done + kAskEvery;
        // done can pass total, because the GeoJSON writer walks some entries more than twice; the
        // cap keeps the reported share at or below the whole.
        if (!progress(std::min(done, total), total)) cancelled = true;
        return !cancelled;
    }
    bool Cancelled() const { return cancelled; }

private:
    const std::function<bool(std::uint64_t, std::uint64_t)>& progress;
    std::uint64_t total;
    std::uint64_t done = 0;
    std::uint64_t nextAsk = 0;
    bool cancelled = false;
};

// A layer colour as the record list holds it: opaque.
PackedColour RecordColour(const gfx::Colour& c)
{
    return PackedColour(static_cast<unsigned char>(c.r()), static_cast<unsigned char>(c.g()),
                        static_cast<unsigned char>(c.b()));
}

// Walks the records of entries [first, last) while f answers true and the
// ticker has not been cancelled; the entry after the last one walked.
template <typename F>
size_t WalkEntries(const LineLayer& layer, size_t first, size_t last, Ticker& ticker, F&& f)
{
    bool go = true;
    size_t i = first;
    for (; i < last && go; ++i) {
        std::uint64_t n = 0;
        layer.ForEachRecordOfEntry(i, [&](const LineRecord& r) {
            ++n;
            // The walk inside an entry cannot be stopped, so once f has answered false the entry's
            // remaining records are counted but no longer handed to it.
            if (go && !f(r)) go = false;
        });
        // Asked after each entry, not each record. One entry stands for at most 361 records, a
        // full geodesic and its break, so a cancel takes effect soon.
        if (!ticker.Tick(n)) break;
    }
    return i;
}

// ---- Native text ----

bool WriteNativeLayer(FILE* file, const LineLayer& layer, const LineLayerSaveJob& job, Ticker& ticker)
{
    TextOut out(file);
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    // The byte order mark has to be the very first bytes, ahead of the header.
    out.Put(reinterpret_cast<const char*>(bom), sizeof bom);
    out.Put(job.header);
    NativeRecordLines lines(out);
    WalkEntries(layer, 0, layer.NodeCount(), ticker, [&](const LineRecord& r) {
        if (r.isBreak) {
            lines.Break();
            // A failed write is not looked for here; the next vertex or the check after the walk
            // picks it up.
            return true;
        }
        // Made afresh for each vertex, with only colour and position filled in; the other fields
        // keep their defaults.
        NativeRecord record;
        record.colour = RecordColour(r.colour);
        record.lat = r.lat;
        record.lon = r.lon;
        lines.Record(record);
        return !out.Failed();
    });
    // A walk that stopped early has left half a file, so the ending is not written and false tells
    // the caller that the output must not count as complete.
    if (ticker.Cancelled() || out.Failed()) return false;
    out.Put("\n\n");
    out.Flush();
    // Asked again because the ending and the flush can fail as well.
    return !out.Failed();
}

// ---- KML, as the toolkit's XML document saves it with an indent of 2 ----

const char* const kEol = "\r\n";

bool WriteKmlLayer(FILE* file, const LineLayer& layer, const LineLayerSaveJob& job, Ticker& ticker)
{
    TextOut out(file);
    // The line break goes before the text, not after it. That lets coordinates and their closing
    // tag follow directly on the opening tag without any white space between.
    auto line = [&](size_t indent, const std::string& text) {
        out.Put(kEol);
        out.Spaces(indent);
        out.Put(text);
    };
    out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    out.Put(kEol);
    if (job.hasHeader) {
        out.Put("<!--");
        out.Put(job.header);
        out.Put("-->");
        out.Put(kEol);
    }
    out.Put("<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    line(2, "<Document>");

    // The view opens on the first vertex.
    double viewLat = BREAK_LATLON, viewLon = BREAK_LATLON;
    bool found = false;
    // Entries are tried until one yields a vertex, so leading breaks are passed over. found is
    // tested inside as well, since a geodesic entry goes on to deliver its other points. A layer
    // without vertices keeps BREAK_LATLON.
    for (size_t i = 0; i < layer.NodeCount() && !found; ++i)
        layer.ForEachRecordOfEntry(i, [&](const LineRecord& r) {
            if (found || r.isBreak) return;
            viewLat = r.lat;
            viewLon = r.lon;
            found = true;
        });
    line(4, "<LookAt>");
    line(6, "<altitudeMode>clampToGround</altitudeMode>");
    line(6, "<altitude>0</altitude>");
    line(6, "<heading>0</heading>");
    line(6, "<tilt>0</tilt>");
    line(6, "<range>5000000</range>");
    line(6, "<longitude>" + FormatNumber(viewLon, 6).utf8_string() + "</longitude>");
    line(6, "<latitude>" + FormatNumber(viewLat, 6).utf8_string() + "</latitude>");
    line(4, "</LookAt>");

    // A line is a vertex with a vertex after it, up to the next break; a
    // lone vertex is left out. So each vertex waits for the next record.
    bool lineOpen = false;
    // pending and lineOpen are never both true: either one vertex waits in held, or a line is
    // being written, or neither. For A B C, break, D, break, E F, A waits until B opens the line
    // and C is added to it; D is dropped by its break; E and F make the second line.
    bool pending = false;
    LineRecord held;
    auto vertexText = [](const LineRecord& r) { return KmlVertexText(r.lon, r.lat, 0.0); };
    auto closeLine = [&] {
        out.Put("</coordinates>");
        line(6, "</LineString>");
        line(4, "</Placemark>");
        lineOpen = false;
    };
    WalkEntries(layer, 0, layer.NodeCount(), ticker, [&](const LineRecord& r) {
        if (r.isBreak) {
            // The break ends an open line or discards a waiting vertex, so doubled breaks do no
            // harm.
            if (lineOpen) closeLine();
            pending = false;
            return true;
        }
        // Further vertices go straight into the open line. Their colour is not looked at, so a
        // change of colour does not start a new Placemark.
        if (lineOpen) {
            out.Put(vertexText(r));
            return !out.Failed();
        }
        if (!pending) {
            held = r;
            pending = true;
            return true;
        }
        line(4, "<Placemark>");
        line(6, "<Style>");
        line(8, "<LineStyle>");
        // The whole line takes the colour of its first vertex.
        line(10, "<color>" + KmlColourText(RecordColour(held.colour)) + "</color>");
        line(10, "<width>2</width>");
        line(8, "</LineStyle>");
        line(6, "</Style>");
        line(6, "<LineString>");
        line(8, "<tessellate>1</tessellate>");
        line(8, "<altitudeMode>clampToGround</altitudeMode>");
        line(8, "<coordinates>");
        // Both vertices are written now: the held one was put off until a second proved that there
        // is a line.
        out.Put(vertexText(held));
        out.Put(vertexText(r));
        lineOpen = true;
        pending = false;
        return !out.Failed();
    });
    if (ticker.Cancelled() || out.Failed()) return false;
    // A layer that does not end in a break still has its last line open here; a vertex still
    // waiting is left out like any lone one.
    if (lineOpen) closeLine();
    line(2, "</Document>");
    out.Put(kEol);
    out.Put("</kml>");
    out.Put(kEol);
    out.Flush();
    return !out.Failed();
}

// ---- GeoJSON, in the styled layout of wxJSONFile ----

std::string JsonNumber(double d)
{
    // JSON has no form for infinity or not-a-number, hence null. Ten significant digits are kept:
    // 123.45678912 becomes 123.4567891.
    return std::isfinite(d) ? cnum::Format("%.10g", d) : std::string("null");
}

// A [lon, lat] position as an element at the given indent.
void PutPosition(TextOut& out, double lon, double lat, size_t indent)
{
    // The opening bracket is not indented here, because the caller has already put the spaces
    // before it; the closing one is.
    out.Put("[\n");
    out.Spaces(indent + 3);
    out.Put(JsonNumber(lon));
    out.Put(",\n");
    out.Spaces(indent + 3);
    out.Put(JsonNumber(lat));
    out.Put("\n");
    out.Spaces(indent);
    out.Put("]");
}

// The positions Plotbook::AppendGeodesic puts between two vertices of a
// line, then the second one.
template <typename F>
void Densified(const LineRecord& from, const LineRecord& to, F&& position)
{
    // The start vertex is not passed on, so the caller must have written it. The order turns from
    // lat, lon to lon, lat, as GeoJSON positions need.
    ForEachGeodesicStep(from.lat, from.lon, to.lat, to.lon,
                        [&](int, int, double lat, double lon) { position(lon, lat); });
    position(to.lon, to.lat);
}

std::string ColourProperties(PackedColour c, size_t indent)
{
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on a
    // literal + std::string here.
    const std::string colour = GeoJsonColourText(c);
    std::string s;
    s.reserve(2 * indent + 2 * colour.size() + 40);
    s.append("{\n");
    s.append(indent + 3, ' ');
    s.append("\"color\" : \"").append(colour).append("\",\n");
    s.append(indent + 3, ' ');
    s.append("\"stroke\" : \"").append(colour).append("\"\n");
    s.append(indent, ' ');
    s.append("}");
    return s;
}

// Writes the features in two stages per colour group, so that nothing is buffered. Scan() first
// finds where the group ends and whether it holds lone vertices, lines or both; WriteGroup() then
// walks the same entries again for each kind found. Runs start anew in each group, so a line is
// cut where its colour changes: red, red, blue without a break gives a red line and a lone blue
// vertex.
class GeoJsonLayerWriter {
public:
    GeoJsonLayerWriter(TextOut& out, const LineLayer& layer, Ticker& ticker) : out(out), layer(layer), ticker(ticker) {}

    // The features of every colour group: the lone vertices of each as a
    // MultiPoint, then its lines as a MultiLineString.
    void Write()
    {
        const size_t n = layer.NodeCount();
        size_t first = 0;
        // Each turn moves on by at least one entry: all vertices of an entry have one colour, so
        // the entry a group starts with always belongs to it. A cancel is the exception, and it
        // ends the loop.
        while (first < n && !ticker.Cancelled() && !out.Failed()) {
            Group g = Scan(first);
            if (g.lone) WriteGroup(g, false);
            if (g.lines) WriteGroup(g, true);
            first = g.end;
        }
        // StartFeature() opens the array with its first feature, so without any feature the
        // brackets are still to be written.
        if (featureCount == 0)
            out.Put("[]");
        else {
            out.Put("\n");
            out.Spaces(3);
            out.Put("]");
        }
    }

private:
    struct Group {
        size_t first = 0, end = 0;  // entries
        PackedColour colour;
        bool lone = false, lines = false;
    };

    // The group that starts at entry first: the entries up to the first
    // vertex of another colour, breaks included.
    Group Scan(size_t first)
    {
        Group g;
        g.first = first;
        bool coloured = false;
        size_t run = 0;
        // Sorts the run of joined vertices that just ended: one vertex is lone, two or more are a
        // line, and none, as between doubled breaks, is nothing. endRun in WriteGroup() must use
        // the same limits, or a feature could come out empty.
        auto endRun = [&] {
            if (run == 1) g.lone = true;
            if (run >= 2) g.lines = true;
            run = 0;
        };
        size_t i = first;
        for (; i < layer.NodeCount(); ++i) {
            bool other = false;
            std::uint64_t records = 0;
            layer.ForEachRecordOfEntry(i, [&](const LineRecord& r) {
                if (other) return;
                ++records;
                if (r.isBreak) {
                    endRun();
                    return;
                }
                const PackedColour c = RecordColour(r.colour);
                // Until the group has met a vertex, any colour is accepted; breaks carry none and
                // never end a group.
                if (coloured && !(c == g.colour)) {
                    other = true;
                    return;
                }
                g.colour = c;
                coloured = true;
                ++run;
            });
            // Leaving before the increment keeps entry i out of this group. After a change of
            // colour it becomes the first entry of the next one and is scanned again, so its
            // records are not counted here.
            if (other || !ticker.Tick(records)) break;
        }
        // The last run may end with the group and not with a break.
        endRun();
        g.end = i;
        return g;
    }

    void StartFeature(const char* type)
    {
        // The first feature opens the array and the later ones put the comma that separates them
        // from the one before.
        out.Put(featureCount++ == 0 ? "[\n" : ",\n");
        out.Spaces(6);
        out.Put("{\n");
        out.Spaces(9);
        out.Put("\"type\" : \"Feature\",\n");
        out.Spaces(9);
        out.Put("\"geometry\" : {\n");
        out.Spaces(12);
        out.Put("\"type\" : \"");
        out.Put(type);
        out.Put("\",\n");
        out.Spaces(12);
        out.Put("\"coordinates\" : [\n");
    }

    void EndFeature(PackedColour colour, bool style)
    {
        out.Put("\n");
        out.Spaces(12);
        out.Put("]\n");
        out.Spaces(9);
        out.Put("},\n");
        out.Spaces(9);
        out.Put("\"properties\" : " + ColourProperties(colour, 9));
        // Only lines get the style member, which repeats the properties object.
        if (style) {
            out.Put(",\n");
            out.Spaces(9);
            out.Put("\"style\" : " + ColourProperties(colour, 9));
        }
        out.Put("\n");
        out.Spaces(6);
        out.Put("}");
    }

    // Lone vertices (lines false) or lines of group g.
    void WriteGroup(const Group& g, bool lines)
    {
        StartFeature(lines ? "MultiLineString" : "MultiPoint");
        bool firstElement = true;
        // Puts the comma before an element, since only then is it known that another one follows.
        auto element = [&] {
            if (!firstElement) out.Put(",\n");
            firstElement = false;
            out.Spaces(15);
        };
        size_t run = 0;
        LineRecord held, previous;
        bool firstPosition = true;
        auto position = [&](double lon, double lat) {
            if (!firstPosition) out.Put(",\n");
            firstPosition = false;
            out.Spaces(18);
            PutPosition(out, lon, lat, 18);
        };
        auto endRun = [&] {
            // A vertex is known to be lone only once its run is over, so it is written from held
            // at this point. For lines the same moment closes the array of positions.
            if (run == 1 && !lines) {
                element();
                PutPosition(out, held.lon, held.lat, 15);
            } else if (run >= 2 && lines) {
                out.Put("\n");
                out.Spaces(15);
                out.Put("]");
            }
            run = 0;
        };
        WalkEntries(layer, g.first, g.end, ticker, [&](const LineRecord& r) {
            if (r.isBreak) {
                endRun();
                return true;
            }
            ++run;
            if (run == 1) {
                held = r;
            } else if (lines) {
                // The second vertex proves the run to be a line. For A B C, B opens the array and
                // puts A, then the points from A to B and B itself; C adds the points from B to C
                // and C.
                if (run == 2) {
                    element();
                    out.Put("[\n");
                    firstPosition = true;
                    position(held.lon, held.lat);
                }
                Densified(previous, r, position);
            }
            // held stays at the first vertex of the run while previous moves along as the start of
            // the next segment.
            previous = r;
            return !out.Failed();
        });
        // Closes a run that was cut off by the end of the group; without it the last line would
        // lack its bracket and a last lone vertex would be lost.
        endRun();
        EndFeature(g.colour, lines);
    }

    TextOut& out;
    const LineLayer& layer;
    Ticker& ticker;
    size_t featureCount = 0;
};

bool WriteGeoJsonLayer(FILE* file, const LineLayer& layer, const LineLayerSaveJob& job, Ticker& ticker)
{
    TextOut out(file);
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    out.Put(reinterpret_cast<const char*>(bom), sizeof bom);
    out.Put("{\n");
    if (job.hasHeader) {
        out.Spaces(3);
        out.Put("\"//\" : ");
        // The header is already JSON text, quoted when the job was made, so it goes in as it
        // stands.
        out.Put(job.header);
        out.Put(",\n");
    }
    out.Spaces(3);
    out.Put("\"type\" : \"FeatureCollection\",\n");
    out.Spaces(3);
    out.Put("\"features\" : ");
    GeoJsonLayerWriter(out, layer, ticker).Write();
    // Left before the closing braces, since a cancelled or failed walk has no complete feature
    // list to close.
    if (ticker.Cancelled() || out.Failed()) return false;
    out.Put("\n}\n");
    out.Flush();
    return !out.Failed();
}

}  // namespace

PointListFormat PointListFormatOf(const wxString& path)
{
    const wxString ext = GetFileExt(path);
    if (ext == "kml") return PointListFormat::KML;
    if (ext == "json" || ext == "geojson") return PointListFormat::GeoJSON;
    // Any other extension, or none, means native text.
    return PointListFormat::Native;
}

LineLayerSaveJob MakeLineLayerSaveJob(const wxString& path, const wxString& header)
{
    LineLayerSaveJob job;
    job.path = path.utf8_string();
    job.format = PointListFormatOf(path);
    switch (job.format) {
    case PointListFormat::Native:
        // The header is put into the form of its format here, so the writers copy it out without
        // further escaping.
        job.header = plotbook_native::NativeHeaderText(header);
        job.hasHeader = !job.header.empty();
        break;
    case PointListFormat::KML:
        job.header = plotbook_native::KmlHeaderComment(header).utf8_string();
        job.hasHeader = !job.header.empty();
        break;
    case PointListFormat::GeoJSON:
        if (!header.empty()) {
            wxString text = header;
            // Every double slash is removed, so a//b becomes ab. The test for an empty header
            // comes before this, so a header of nothing but slashes gives an empty string that is
            // still written.
            text.Replace("//", "");
            job.header = wxJSONFile::StyledText(JSONValue(text.utf8_string()));
            job.hasHeader = true;
        }
        break;
    }
    return job;
}

LineLayerSaveOutcome SaveLineLayer(const LineLayer& layer, const LineLayerSaveJob& job,
                                   const std::function<bool(std::uint64_t, std::uint64_t)>& progress)
{
    // GeoJSON scans each group and then writes it. A group with both lone vertices and lines is
    // written in two walks, which this total leaves out and Tick() caps.
    const std::uint64_t passes = job.format == PointListFormat::GeoJSON ? 2 : 1;
    Ticker ticker(progress, passes * layer.size());
    try {
        const SaveOutcome saved = SaveReplacingStdio(wxString::FromUTF8(job.path), [&](FILE* file) {
            switch (job.format) {
            case PointListFormat::KML: return WriteKmlLayer(file, layer, job, ticker);
            case PointListFormat::GeoJSON: return WriteGeoJsonLayer(file, layer, job, ticker);
            // Native leaves the switch and is handled after it, so the function returns a value on
            // every path.
            case PointListFormat::Native: break;
            }
            return WriteNativeLayer(file, layer, job, ticker);
        });
        // A cancelled writer returns false just as a failed one does, so the ticker is asked first
        // to tell the two apart.
        if (ticker.Cancelled()) return LineLayerSaveOutcome::Cancelled;
        switch (saved) {
        case SaveOutcome::Saved: return LineLayerSaveOutcome::Saved;
        case SaveOutcome::OpenFailed: return LineLayerSaveOutcome::OpenFailed;
        case SaveOutcome::WriteFailed: break;
        }
    } catch (const std::exception&) {
        // Out of memory for a buffer: the temporary file is gone with it.
    }
    return LineLayerSaveOutcome::WriteFailed;
}

void ReportLineLayerSave(LineLayerSaveOutcome outcome, const LineLayerSaveJob& job)
{
    // Success and a cancel stay silent; only the two failures reach the messages below.
    if (outcome == LineLayerSaveOutcome::Saved || outcome == LineLayerSaveOutcome::Cancelled) return;
    const wxString path = wxString::FromUTF8(job.path);
    switch (job.format) {
    case PointListFormat::Native:
        if (outcome == LineLayerSaveOutcome::OpenFailed)
            OpenFailedMessage(path);
        else
            FileWriteErrorMessage(path);
        return;
    case PointListFormat::KML:
        // KML shows the same message whether opening or writing failed.
        FileWriteErrorMessage(path);
        return;
    case PointListFormat::GeoJSON:
        if (outcome == LineLayerSaveOutcome::OpenFailed)
            OpenFailedMessage(path);
        else
            FileWriteErrorMessage(path);
        // The GeoJSON case logs the failure as well as showing it. The text goes through a %s
        // format so that a percent sign in the path is not taken for a format code.
        if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
            wxLogger(wxLOG_Error, __FILE__, __LINE__, "wxJSONFile::SaveToFile", wxLOG_COMPONENT)
                .Log("%s", "Error saving to JSON file:\n" + path);
        return;
    }
}

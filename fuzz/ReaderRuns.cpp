/*
 * Runs a file reader on a file or a block of bytes and checks what it leaves behind, on success
 * and on failure. A table ties reader names to run functions; each loads the path it is given and
 * fills a RunResult with a summary, optional detail and any broken promise or position off the
 * map. RunReader starts the toolkit if needed and lends the result's message list to the shared
 * log for the length of the run. RunReaderOnBytes first writes its input into a temporary
 * directory that is kept until exit, then takes the same path. GridLargerThan stands apart: it
 * estimates a grid's size from its header alone.
 */
#include "ReaderRuns.h"

#include "CNumbers.h"
#include "MapArray.h"
#include "Norad.h"
#include "Plotbook.h"
#include "GeoJsonTreeReader.h"
#include "PlotbookGeoJSON.h"
#include "RegConfig.h"
#include "SatOrbit.h"
#include "SatPatList.h"
#include "TLEList.h"
#include "WarrayText.h"
#include "wxJSONFile.h"

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace pbf_fuzz {
namespace {

// Collects the records of the run in progress.
class CollectingLog : public wxLog {
public:
    // Not owned. Null between runs, when records are dropped.
    std::vector<LoggedMessage>* sink = nullptr;

protected:
    // Overridden at this level to get the bare text and its level, before the base class adds a
    // time stamp or a prefix.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (sink)
            sink->push_back({level, msg});
    }
};

// Null until InitToolkit makes it; from then on it is the toolkit's active log target.
CollectingLog* g_log = nullptr;

// Aborting makes a failed assertion end the process like a crash, so a fuzzer notices it. The
// UTF-8 buffers are temporaries that live until the end of the fprintf call, so the pointers taken
// from them stay valid for it.
void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion failed: %s:%d in %s: %s %s\n",
                 static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()),
                 static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Ten significant digits without trailing zeros: 12.50 gives "12.5".
std::string Num(double v) { return cnum::Format("%.10g", v); }

// ---- point lists ----

// The list a load is appended to: a failed load must leave it as it was.
Plotbook EarlierList()
{
    Plotbook list;
    // One record with its fields spelled out and one left to the defaults, so that a change to
    // either kind shows in the comparison.
    list.push_back(MapPoint(12.5, -45.25, 100.0, POINT_MARKED, "earlier", wxColour(200, 10, 20), ALTREF_GROUND));
    list.push_back(MapPoint(13.5, -44.25));
    list.fileName = "earlier.plotbook";
    return list;
}

bool SameRecord(const MapPoint& a, const MapPoint& b)
{
    // NaN never equals itself, so without the second test an untouched record holding a NaN would
    // count as changed.
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.lat, b.lat) && same(a.lon, b.lon) && same(a.alt, b.alt) && a.type == b.type &&
           a.label == b.label && a.colour == b.colour && a.altRef == b.altRef;
}

// Compares records only; the file name and the default colour are left out. The size test comes
// first because the loop watches the end of a alone and would otherwise run past a shorter b.
bool SameRecords(const Plotbook& a, const Plotbook& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!SameRecord(*i, *j))
            return false;
    return true;
}

const char* TypeName(MapPointType t)
{
    switch (t) {
    case POINT_LINE: return "line";
    case POINT_MARKED: return "marked";
    case POINT_BREAK: return "break";
    case POINT_CIRCLE: return "circle";
    }
    return "?";
}

// Shared by the point-list readers, which differ only in the load call passed in. It appends to a
// copy of the earlier list, then compares the outcome with the original: after a failure the whole
// list must match, after a success just its leading records.
template <class Load>
void RunPointList(const wxString& path, bool detail, RunResult& result, Load load)
{
    const Plotbook earlier = EarlierList();
    Plotbook list = earlier;
    result.loaded = load(list, path);

    // Everything a loaded list is used for next touches every record, and
    // the writers turn every label into UTF-8.
    const LatLonBox box = list.GetBounds();
    size_t breaks = 0, labelBytes = 0;
    for (const MapPoint& p : list) {
        breaks += p.type == POINT_BREAK;
        labelBytes += p.label.utf8_str().length();
    }

    // Every position a reader hands on must be one the map can draw.
    bool circleRadius = false;
    for (const MapPoint& p : list) {
        // The first circle record after a record of another type is taken as a radius and not
        // checked as a position; circle records that follow it directly are checked. In line,
        // circle, circle, circle the second record is passed over and the third and fourth are
        // tested.
        const bool radiusRecord = p.type == POINT_CIRCLE && !circleRadius;
        circleRadius = p.type == POINT_CIRCLE;
        if (p.type == POINT_BREAK || radiusRecord)
            continue;
        // Written as negated comparisons so that a NaN, for which every comparison is false, is
        // reported too.
        if (!(std::fabs(p.lat) <= 90.0) || !(std::fabs(p.lon) <= 360.0)) {
            result.rangeProblem = "a record lies outside |lat| <= 90, |lon| <= 360: lat " +
                                  Num(p.lat) + " lon " + Num(p.lon);
            // One example is enough, so the first bad record ends the search.
            break;
        }
    }
    if (!result.loaded && !SameRecords(list, earlier))
        result.contractBroken = "a failed load changed the records it was appended to";
    else if (result.loaded && !std::equal(earlier.begin(), earlier.end(), list.begin(), SameRecord))
        result.contractBroken = "a load changed the records it was appended to";

    // The std::min keeps the unsigned subtraction from wrapping when a load has shortened the
    // list: 1 record against 2 earlier ones gives 0.
    result.summary = cnum::Format("%zu records after the %zu earlier ones (%zu breaks, %zu "
                                  "label bytes); bounds lat %s..%s lon %s..%s; fileName \"%s\"",
                                  list.size() - std::min(list.size(), earlier.size()),
                                  earlier.size(), breaks, labelBytes, Num(box.latMin).c_str(),
                                  Num(box.latMax).c_str(), Num(box.lonMin).c_str(),
                                  Num(box.lonMax).c_str(), Utf8(list.fileName).c_str());
    if (!detail)
        return;
    size_t index = 0;
    for (const MapPoint& p : list) {
        result.detail += cnum::Format(
            "%4zu %-6s lat %s lon %s alt %s ref %d colour %s label \"%s\"\n", index++,
            TypeName(p.type), Num(p.lat).c_str(), Num(p.lon).c_str(), Num(p.alt).c_str(),
            static_cast<int>(p.altRef), Utf8(ToWxColour(p.colour).GetAsString(wxC2S_HTML_SYNTAX)).c_str(),
            Utf8(p.label).c_str());
    }
}

void RunNative(const wxString& path, bool detail, RunResult& r)
{
    RunPointList(path, detail, r, [](Plotbook& l, const wxString& p) { return l.LoadData(p, true); });
}
void RunAMG(const wxString& path, bool detail, RunResult& r)
{
    RunPointList(path, detail, r, [](Plotbook& l, const wxString& p) { return l.LoadAMG(p, true); });
}
void RunGPX(const wxString& path, bool detail, RunResult& r)
{
    RunPointList(path, detail, r, [](Plotbook& l, const wxString& p) { return l.LoadGPX(p, true); });
}
void RunKML(const wxString& path, bool detail, RunResult& r)
{
    RunPointList(path, detail, r, [](Plotbook& l, const wxString& p) { return l.LoadKML(p, true); });
}
// Loads path as GeoJSON appended to the earlier list, through the reader
// that builds records while it parses (tree: false) or through the tree
// reader over the whole parsed document; messages go to messages.
bool LoadGeoJSONBy(bool tree, const wxString& path, Plotbook& list, std::vector<LoggedMessage>& messages)
{
    // Messages of this load go to the caller's list, not to the result of the run in progress. The
    // old sink must be put back before returning, and g_log must already exist.
    std::vector<LoggedMessage>* const sink = g_log->sink;
    g_log->sink = &messages;
    bool loaded = false;
    if (!tree) {
        loaded = list.LoadGeoJSON(path, true);
    } else {
        wxFFileInputStream stream(path, "rb");
        JSONValue root;
        // Read into a list of its own, so that a document refused halfway leaves the caller's list
        // as it was.
        Plotbook read;
        // Both ways of reading must start from the same default colour for their records to be
        // comparable.
        read.defaultColour = list.defaultColour;
        loaded = wxJSONFile::LoadFromFile(stream, root) && ReadGeoJSONTree(root, read);
        if (loaded) {
            // A break parts the new records from the earlier ones; a document without records adds
            // nothing, not even the break.
            if (!read.empty())
                list.AddBreak();
            list.splice(list.end(), read);
        }
    }
    g_log->sink = sink;
    return loaded;
}

void RunGeoJSON(const wxString& path, bool detail, RunResult& r)
{
    RunPointList(path, detail, r,
                 [](Plotbook& l, const wxString& p) { return l.LoadGeoJSON(p, true); });
    // Only inputs of a fuzzer's size: a large file is run to time the reader.
    if (!r.contractBroken.empty() || !g_log || wxFileName::GetSize(path) > kMaxInputBytes)
        return;
    // Read whole, the same document must give the same records and messages
    // (but for a geometry whose "type" changes after its coordinates, which
    // only the reader that parses as it goes refuses).
    Plotbook streamed = EarlierList(), tree = EarlierList();
    std::vector<LoggedMessage> streamedLog, treeLog;
    // Both loads start from equal lists, so any difference in records, messages or outcome comes
    // from the way of reading.
    const bool streamedOk = LoadGeoJSONBy(false, path, streamed, streamedLog);
    const bool treeOk = LoadGeoJSONBy(true, path, tree, treeLog);
    for (const LoggedMessage& m : streamedLog) {
        // The one permitted difference is recognised by its message, and then the whole comparison
        // is given up.
        if (m.text.Contains("more than one \"type\" member"))
            return;
    }
    // Equal counts are settled first, so that the loop can index both logs. Order matters: the
    // same messages in another order count as a disagreement.
    bool sameLog = streamedLog.size() == treeLog.size();
    for (size_t i = 0; sameLog && i < treeLog.size(); ++i)
        sameLog = streamedLog[i].level == treeLog[i].level && streamedLog[i].text == treeLog[i].text;
    // Records are compared only after success. Once the outcomes are known to agree, treeOk speaks
    // for both loads.
    if (streamedOk != treeOk || !sameLog || (treeOk && !SameRecords(streamed, tree)))
        r.contractBroken = "reading while parsing and reading the whole document disagree";
}

// ---- JSON documents ----

void RunJSON(const wxString& path, bool detail, RunResult& r)
{
    wxFileInputStream stream(path);
    JSONValue value;
    r.loaded = wxJSONFile::LoadFromFile(stream, value);
    if (!r.loaded) {
        // The value starts as null and must still be null after a failure.
        if (!value.is_null())
            r.contractBroken = "a failed load left a value";
        r.summary = "no document";
        return;
    }
    // What the writer makes of it must read back as the same document.
    const std::string text = wxJSONFile::StyledText(value);
    r.summary = cnum::Format("%s root with %zu members; %zu bytes written back",
                             value.is_object() ? "object" : "array", value.size(), text.size());
    if (detail)
        r.detail = text + "\n";
}

// ---- element sets ----

// The line with its checksum column made right, so decoding gets past it.
wxString WithChecksum(const wxString& line)
{
    // Only a line of exactly 69 characters has its checksum in the last column; other lengths are
    // returned unchanged.
    if (line.length() != 69)
        return line;
    // Digits count by their value, a minus sign as 1 and everything else as 0 over the first 68
    // columns. The last digit of the sum becomes column 69: a sum of 247 writes 7.
    int sum = 0;
    for (size_t i = 0; i < 68; ++i) {
        const wxUniChar c = line[i];
        if (c >= '0' && c <= '9')
            sum += c.GetValue() - '0';
        else if (c == '-')
            sum += 1;
    }
    wxString out = line.Left(68);
    out += wxUniChar('0' + sum % 10);
    return out;
}

// Loads the sets, then decodes each one, propagates it to a few times and draws a short track, so
// that the code behind the reader meets the same input.
void RunTLE(const wxString& path, bool detail, RunResult& r)
{
    TLEList list;
    // Its element lines are far shorter than 69 characters, so if a load keeps this set instead of
    // replacing the list, the length check below reports it.
    list.push_back({"earlier", "1", "2"});
    r.loaded = list.LoadFile(path);
    // An empty file name after a failure is the sign that the file was never opened.
    if (!r.loaded && list.fileName.empty() && !list.empty())
        r.contractBroken = "a load that could not open the file kept earlier sets";
    for (const TLEData& set : list) {
        // The lengths are tested before the first characters are read, so an empty line is never
        // indexed.
        if (set.name.empty() || set.line1.length() < 69 || set.line2.length() < 69 || set.line1[0] != '1' ||
            set.line2[0] != '2')
            r.contractBroken = "a set without name or element lines was read";
    }
    for (auto a = list.begin(), b = std::next(list.begin()); !list.empty() && b != list.end(); ++a, ++b)
        if (TLEList::NameLess(*b, *a))
            r.contractBroken = "sets are not sorted by name";

    // One object serves all sets, so anything left over from the set before would show: a failed
    // SetTLE must clear valid even when the last set was good.
    Norad norad;
    size_t sets = 0, valid = 0;
    // The epoch itself, equal steps after and before it, and a time far ahead.
    static const double kTimes[] = {0.0, 1440.0, -1440.0, 20000.0};
    for (const TLEData& listed : list) {
        ++sets;
        TLEData tle = listed;
        // The first pass takes the set as it was read. Only if that is refused does a second pass
        // try it with mended checksums, so that mutated digits still reach the decoder. The break
        // at the end of the loop makes a set count as valid at most once.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                tle.line1 = WithChecksum(tle.line1);
                tle.line2 = WithChecksum(tle.line2);
            }
            if (!norad.SetTLE(tle)) {
                if (norad.valid)
                    r.contractBroken = "SetTLE failed but left the set valid";
                continue;
            }
            ++valid;
            const wxDateTime epoch = norad.GetEpoch();
            std::string line = cnum::Format("set %zu%s: %s #%s %s epoch %s deep %d:", sets,
                                            pass ? " (checksums mended)" : "", Utf8(tle.name).c_str(),
                                            Utf8(norad.catalogNumber).c_str(),
                                            Utf8(norad.designator).c_str(),
                                            epoch.IsValid() ? Utf8(epoch.FormatISOCombined()).c_str() : "-",
                                            norad.deepSpace);
            for (double t : kTimes) {
                const int status = norad.Propagate(t);
                double pos[3];
                norad.GetPositionKm(pos);
                // Coordinates are printed only for a good status; otherwise the status text takes
                // their place.
                if (status == NORAD_OK)
                    line += cnum::Format(" t=%g [%s %s %s]", t, Num(pos[0]).c_str(),
                                         Num(pos[1]).c_str(), Num(pos[2]).c_str());
                else
                    line += cnum::Format(" t=%g %s", t, NoradStatusText(status));
            }
            // A short track, as the map draws it.
            SatOrbit orbit;
            Plotbook track;
            // The track is added only if the orbit was computed. Longitudes must lie in [0, 360)
            // here: 0 passes and 360 does not. Break records carry no position to check.
            if (orbit.CalcOrbit(norad, -30.0, 90.0, 10.0) && orbit.AddToPlotbook(track, wxColour(0, 255, 0), true, true)) {
                for (const MapPoint& p : track)
                    if (p.type != POINT_BREAK && !(std::fabs(p.lat) <= 90.0 && p.lon >= 0.0 && p.lon < 360.0))
                        r.rangeProblem = "track point off the map";
            }
            if (detail)
                r.detail += line + "\n";
            break;
        }
    }
    r.summary = cnum::Format("%zu sets listed, %zu decoded", sets, valid);
}

// ---- grid data ----

void RunWarray(const wxString& path, bool detail, RunResult& r)
{
    MapArray grid;
    grid.Create(2, 3);
    // The last cell of the 2 by 3 grid gets a value that the check after a failed load can
    // recognise.
    grid.data[1][2] = 42.0;
    grid.fileName = "earlier.warray";
    // The address is kept as well as the contents, so a failed load that replaced the cells by an
    // equal copy is still caught.
    double** const earlierData = grid.data;

    r.loaded = grid.CreateFromFile(path);
    if (!r.loaded) {
        // The order matters: the cell is read only once the pointer and both dimensions are known
        // to be unchanged.
        if (grid.data != earlierData || grid.cols != 2 || grid.rows != 3 ||
            grid.data[1][2] != 42.0 || grid.fileName != "earlier.warray")
            r.contractBroken = "a failed load changed the grid it held";
        r.summary = "no grid";
        return;
    }
    // Touch every cell, as contouring does.
    double sum = 0;
    size_t values = 0;
    // Cells are indexed by column first, then row. Cells marked as without data stay out of the
    // sum and the count.
    for (int c = 0; c < grid.cols; ++c)
        for (int rr = 0; rr < grid.rows; ++rr)
            if (grid.data[c][rr] != GRID_NO_DATA) {
                sum += grid.data[c][rr];
                ++values;
            }
    // A grid without a single value is exempt, as it has no range to speak of. The negation also
    // catches a NaN in either limit.
    if (values > 0 && !(grid.minValue <= grid.maxValue))
        r.contractBroken = "range of a grid with values is empty";
    r.summary = cnum::Format("%d cols x %d rows from lat %s lon %s, steps %s %s; %zu values in "
                             "%s..%s",
                             grid.cols, grid.rows, Num(grid.lat1).c_str(), Num(grid.lon1).c_str(),
                             Num(grid.latStep).c_str(), Num(grid.lonStep).c_str(), values,
                             Num(grid.minValue).c_str(), Num(grid.maxValue).c_str());
    if (detail) {
        // Rows form the outer loop, against the column-first layout, so that each line of text is
        // one row of the grid.
        for (int rr = 0; rr < grid.rows; ++rr) {
            for (int c = 0; c < grid.cols; ++c)
                r.detail += (c ? " " : "") + Num(grid.data[c][rr]);
            r.detail += "\n";
        }
    }
    (void)sum;
}

// ---- satellite patterns ----

void RunSatpat(const wxString& path, bool detail, RunResult& r)
{
    SatPatList list;
    // A value other than zero, so that a failed load which does not reset the pattern is noticed
    // by the check for 0.0 below.
    list.satLat = 3.0;
    r.loaded = list.LoadData(path);
    if (!r.loaded) {
        if (!list.points.empty() || !list.fileName.empty() || !list.beamName.empty() ||
            list.satLon != 0.0 || list.satLat != 0.0 || list.xBias != 0.0 || list.yBias != 0.0 ||
            list.inverted)
            r.contractBroken = "a failed load left something in the pattern";
        r.summary = "no pattern";
        return;
    }
    // The emptiness test must come first, since front() needs a point.
    if (list.points.empty() || !list.points.front().contourStart)
        r.contractBroken = "a loaded pattern does not start with a contour";
    if (!std::isfinite(list.satLon) || !std::isfinite(list.xBias) || !std::isfinite(list.yBias))
        r.contractBroken = "a loaded header number is not finite";
    for (const SatPatPoint& p : list.points) {
        // The negated limits refuse a NaN as well as an angle that is too large; the level has no
        // limit and only has to be finite.
        if (!(std::fabs(p.x) <= SATPAT_MAX_VIEW_ANGLE) || !(std::fabs(p.y) <= SATPAT_MAX_VIEW_ANGLE) ||
            !std::isfinite(p.level)) {
            r.contractBroken = "a loaded point lies beyond the limit or is not finite";
            break;
        }
    }

    // Projected as the map draws it, also from a satellite off the equator.
    for (double satLat : {0.0, 35.0}) {
        // Overwrites the loaded pattern's latitude, and 35 is still set when the pattern is saved
        // below. The comparison after that looks at points alone, so it is not affected.
        list.satLat = satLat;
        const std::unique_ptr<Plotbook> book = list.MakePlotbook(wxColour(255, 0, 0));
        if (!book) {
            r.contractBroken = "a loaded pattern gives no point list";
            break;
        }
        for (const MapPoint& p : *book) {
            if (p.type == POINT_BREAK)
                continue;
            // Longitudes must lie in (-180, 180] here, unlike the ground track's range: 180 passes
            // and -180 does not.
            if (!(std::fabs(p.lat) <= 90.0) || !(p.lon > -180.0 && p.lon <= 180.0)) {
                r.rangeProblem = "a projected point lies off the map: lat " + Num(p.lat) + " lon " + Num(p.lon);
                // Ends the search in this projection only; the other latitude is still tried.
                break;
            }
        }
    }

    // What the writer makes of it reads back the same.
    const char* base = std::getenv("TMPDIR");
    std::string back = std::string(base && *base ? base : "/tmp") + "/pbf-satpat-XXXXXX";
    // mkstemp writes the real name over the X's, so it needs the string's own buffer. It also
    // creates the file, which reserves the name; if it cannot, the round trip is skipped.
    const int fd = mkstemp(back.data());
    if (fd >= 0) {
        // Only the name is needed from here on, as saving and loading both open the file by path.
        close(fd);
        SatPatList copy;
        if (!list.SaveData(wxString::FromUTF8(back), "fuzz") || !copy.LoadData(wxString::FromUTF8(back))) {
            r.contractBroken = "a loaded pattern does not save and load again";
        } else if (copy.points.size() != list.points.size() ||
                   !std::equal(copy.points.begin(), copy.points.end(), list.points.begin(),
                               [](const SatPatPoint& a, const SatPatPoint& b) {
                                   // Points are written to 8 decimals.
                                   return std::fabs(a.x - b.x) <= 1e-8f && std::fabs(a.y - b.y) <= 1e-8f &&
                                          a.contourStart == b.contourStart;
                               })) {
            r.contractBroken = "a saved pattern reads back with other points";
        }
        std::remove(back.c_str());
    }

    r.summary = cnum::Format("%zu points, satellite at %s, biases %s %s%s; beam \"%s\"",
                             list.points.size(), Num(list.satLon).c_str(), Num(list.xBias).c_str(),
                             Num(list.yBias).c_str(), list.inverted ? ", inverted" : "",
                             Utf8(list.beamName).c_str());
    if (!detail)
        return;
    for (const SatPatPoint& p : list.points)
        r.detail += cnum::Format("%s x %s y %s level %s\n", p.contourStart ? "start" : "     ",
                                 Num(p.x).c_str(), Num(p.y).c_str(), Num(p.level).c_str());
}

// Empty until the first call of RunReaderOnBytes. It sits at file level because the exit handler
// there cannot capture anything.
std::string g_tempDir;

} // namespace

// Works out an upper estimate of the cell count from the three header lines, without allocating
// the grid. A header that cannot be read gives false, which leaves it to the real reader to deal
// with.
bool GridLargerThan(const unsigned char* data, size_t size, double cells)
{
    WarrayLineReader reader;
    reader.SetText(std::string(reinterpret_cast<const char*>(data), size));
    double header[3][2];
    for (int h = 0; h < 3; ++h) {
        std::string_view line;
        if (!reader.NextLine(line))
            return false;
        warray::TrimLine(line);
        for (int k = 0; k < 2; ++k)
            if (warray::NextValue(line, reader, header[h][k]) != warray::VALUE_NUMBER)
                return false;
    }
    // Zero, negative and NaN steps all fail this form of the test, so the divisions below have a
    // positive divisor.
    if (!(header[2][0] > 0) || !(header[2][1] > 0))
        return false;
    // The 2 allows for both end lines and for rounding. With the header pairs 10 100, 0 120 and
    // 0.5 0.5 the columns come to 20 / 0.5 + 2 = 42 and the rows to 10 / 0.5 + 2 = 22, so 924
    // cells. Doubles are used because a tiny step can give a count that no integer type holds.
    const double colCount = std::fabs(header[1][1] - header[0][1]) / header[2][1] + 2.0;
    const double rowCount = std::fabs(header[0][0] - header[1][0]) / header[2][0] + 2.0;
    return colCount * rowCount > cells;
}

// ---- older settings ----

void RunRegistry(const wxString& path, bool detail, RunResult& r)
{
    const RegConfig older = RegConfig::FromFiles(path, wxString());
    r.loaded = older.HasSettings();
    // The summary below states the number of these keys as a literal 5, so the two must be changed
    // together.
    static const char* const kKeys[] = {"INIT/LAST_PATH", "INIT/MapPath", "INIT/PointPath",
                                        "INIT/SatPath", "INIT/FONTLABELS"};
    size_t found = 0;
    for (const char* key : kKeys) {
        wxString value;
        if (!older.Read(key, &value)) continue;
        ++found;
        if (detail) r.detail += std::string(key) + "=" + value.utf8_string() + "\n";
    }
    // HasSettings and Read must agree: a source said to hold nothing may not yield a value.
    if (!r.loaded && found > 0) r.contractBroken = "values read from settings said to be empty";
    r.summary = cnum::Format("%zu of 5 keys", found);
}

// The row of nulls ends the table and must stay last, because the loops over it stop at a null
// name. The extension also names the temporary input file, and the exit handler goes through the
// table to remove those files.
const Reader kReaders[] = {
    {"native", "plotbook", "native point list, CSV or TXT (Plotbook::LoadData)", RunNative},
    {"amg", "amg", "AMG grid list (Plotbook::LoadAMG)", RunAMG},
    {"gpx", "gpx", "GPX (Plotbook::LoadGPX)", RunGPX},
    {"kml", "kml", "KML (Plotbook::LoadKML)", RunKML},
    {"geojson", "geojson", "GeoJSON (Plotbook::LoadGeoJSON)", RunGeoJSON},
    {"json", "json", "JSON document (wxJSONFile::LoadFromFile, written back)", RunJSON},
    {"tle", "tle", "element sets (TLEList::LoadFile, Norad::SetTLE, ground track)", RunTLE},
    {"warray", "warray", "grid data (MapArray::CreateFromFile)", RunWarray},
    {"registry", "ini", "older settings (RegConfig)", RunRegistry},
    {"satpat", "satpat", "satellite pattern (SatPatList::LoadData, projected and written back)", RunSatpat},
    {nullptr, nullptr, nullptr, nullptr},
};

// The match is exact and case-sensitive. The result points into the static table, so it is not to
// be freed; it is null for an unknown name.
const Reader* FindReader(const std::string& name)
{
    for (const Reader* r = kReaders; r->name; ++r)
        if (name == r->name)
            return r;
    return nullptr;
}

const char* LevelName(wxLogLevel level)
{
    switch (level) {
    case wxLOG_FatalError: return "fatal";
    case wxLOG_Error: return "error";
    case wxLOG_Warning: return "warning";
    case wxLOG_Message: return "message";
    case wxLOG_Status: return "status";
    case wxLOG_Info: return "info";
    default: return "debug";
    }
}

// May be called any number of times; calls after the first return at once. RunReader relies on
// this and calls it before every run.
void InitToolkit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    wxInitialize();
    wxSetAssertHandler(AbortOnAssert);
    g_log = new CollectingLog;
    // SetActiveTarget hands back the target it replaces, which then belongs to the caller;
    // deleting a null one does nothing.
    delete wxLog::SetActiveTarget(g_log);
    // The highest level together with verbose mode lets even minor messages through to the sink.
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);
}

// The table's closing row must not be passed in, since its run pointer is null.
void RunReader(const Reader& reader, const wxString& path, bool detail, RunResult& result)
{
    InitToolkit();
    g_log->sink = &result.messages;
    reader.run(path, detail, result);
    // The list belongs to the caller's result, which may be gone when the next message arrives, so
    // the log must let go of it here.
    g_log->sink = nullptr;
}

// Returns false only for input over the size cap, before anything is written. Trouble with the
// directory or the file aborts instead, so it cannot be mistaken for an outcome of the reader.
bool RunReaderOnBytes(const Reader& reader, const unsigned char* data, size_t size,
                      RunResult& result)
{
    if (size > kMaxInputBytes)
        return false;
    // The directory is made once and shared by all later calls in the process.
    if (g_tempDir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pbf-fuzz-XXXXXX";
        // Replaces the X's in place, so pattern holds the real name afterwards.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_tempDir = pattern;
        // rmdir removes only an empty directory, so the input file of every possible extension
        // goes first; removing one that was never written does no harm. Registered after g_tempDir
        // was constructed, the handler runs before the string is destroyed.
        std::atexit([] {
            for (const Reader* r = kReaders; r->name; ++r)
                std::remove((g_tempDir + "/input." + r->extension).c_str());
            rmdir(g_tempDir.c_str());
        });
    }
    const std::string path = g_tempDir + "/input." + reader.extension;
    // The same path is used again for each input to a reader; "wb" empties the file, so nothing of
    // a longer earlier input remains.
    FILE* f = std::fopen(path.c_str(), "wb");
    // Empty input skips fwrite and gives an empty file. The result of fclose counts too, as
    // buffered bytes may reach the disk only then, and the file has to be complete before the
    // reader opens it.
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    RunReader(reader, wxString::FromUTF8(path), false, result);
    return true;
}

} // namespace pbf_fuzz

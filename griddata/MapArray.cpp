#include "MapArray.h"
#include "WarrayText.h"

#include <CNumbers.h>
#include <NumberHelpers.h>
#include <SafeFile.h>
#include <qwxFileCommon.h>

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <sys/stat.h>

const wxString GridOpenFilter =
    "Map Array File (*.warray)|*.warray|Text Files (*.txt)|*.txt|"
    "Comma Separated (*.csv)|*.csv|All Files (*.*)|*.*||";
const wxString GridDefaultExt = "warray";
const wxString GridOpenTitle = "Select Map Grid Data Input File...";

namespace {

constexpr double PLUS_INF = std::numeric_limits<double>::infinity();

// floor(x), plus one when the fraction is at least one half.
double RoundHalfUp(double x)
{
    double f = std::floor(x);
    return (x - f >= 0.5) ? f + 1.0 : f;
}

// Size of the file at path in bytes; -1 when it cannot be told.
std::int64_t FileSizeOf(const wxString& path)
{
    struct stat st;
    if (stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void ReadFailedMessage(const WarrayLineReader& reader, const wxString& path)
{
    const wxString reason = reader.FailureReason();
    if (reason.empty())
        wxLogError("Error - Failed to read file:\n%s", path);
    else
        wxLogError("Error - Failed to read file:\n%s\n\n%s", path, reason);
}

} // namespace

namespace warray {

bool IsSeparator(char c)
{
    return c == '\t' || c == ' ' || c == ',';
}

void TrimLine(std::string_view& line)
{
    while (!line.empty() && IsSeparator(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsSeparator(line.back()))
        line.remove_suffix(1);
}

size_t ScanNumber(std::string_view s)
{
    size_t i = 0;
    auto digit = [&s](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        if (digit(k)) {
            while (digit(k))
                ++k;
            i = k;
        }
    }
    return i;
}

ValueKind NextValue(std::string_view& line, const WarrayLineReader& reader, double& value)
{
    value = 0.0;
    while (!line.empty() && IsSeparator(line.front()))
        line.remove_prefix(1);
    if (line.empty())
        return VALUE_NONE;
    // ParseDouble skips blanks and tabs only; commas were removed above.
    size_t n = ScanNumber(line);
    ValueKind kind = VALUE_JUNK;
    if (n > 0) {
        char small[64];
        std::string big;
        const char* s;
        if (n < sizeof small) {
            line.copy(small, n);
            small[n] = '\0';
            s = small;
        } else {
            big.assign(line.substr(0, n));
            s = big.c_str();
        }
        value = cnum::StrToD(s, nullptr);
        line.remove_prefix(n);
        kind = VALUE_NUMBER;
    }
    // What follows loses its first character, the separator; a rest of fewer
    // than two characters is dropped.
    size_t first = reader.CharLength(line);
    if (first >= line.size())
        line = std::string_view();
    else
        line.remove_prefix(first);
    return kind;
}

} // namespace warray

// ---- MapArray ----

MapArray::MapArray()
    : maxValue(-PLUS_INF), minValue(PLUS_INF)
{
}

MapArray::~MapArray()
{
    // Virtual calls in a destructor reach this class's version only.
    MapArray::Clear();
}

void MapArray::Create(int cols, int rows)
{
    if (data != nullptr || cols < 1 || rows < 1)
        return;
    std::int64_t n = static_cast<std::int64_t>(cols) * rows;
    if (n > MAX_GRID_CELLS)
        return;
    if (adopt != nullptr && adopt->cols == cols && adopt->rows == rows) {
        cells = std::move(adopt->cells);
        data = adopt->data;
        adopt->data = nullptr;
        this->cols = cols;
        this->rows = rows;
        fileName.clear();
        maxValue = -PLUS_INF;
        minValue = PLUS_INF;
        return;
    }
    std::shared_ptr<CellBlock> made;
    try {
        made = std::make_shared<CellBlock>();
    } catch (const std::bad_alloc&) {
        return;
    }
    made->block.reset(new (std::nothrow) double[static_cast<size_t>(n)]);
    made->columns.reset(new (std::nothrow) double*[static_cast<size_t>(cols)]);
    if (made->block == nullptr || made->columns == nullptr)
        return;
    double* block = made->block.get();
    double** columns = made->columns.get();
    for (std::int64_t i = 0; i < n; ++i)
        block[i] = GRID_NO_DATA;
    for (int c = 0; c < cols; ++c)
        columns[c] = block + static_cast<std::int64_t>(c) * rows;
    cells = std::move(made);
    data = columns;
    this->cols = cols;
    this->rows = rows;
    fileName.clear();
    maxValue = -PLUS_INF;
    minValue = PLUS_INF;
}

double** MapArray::CellsToWrite()
{
    if (data == nullptr)
        return nullptr;
    if (cells.use_count() == 1)
        return data;  // no share is held, and only this thread could make one
    const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    std::shared_ptr<CellBlock> made;
    try {
        made = std::make_shared<CellBlock>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    made->block.reset(new (std::nothrow) double[n]);
    made->columns.reset(new (std::nothrow) double*[static_cast<size_t>(cols)]);
    if (made->block == nullptr || made->columns == nullptr)
        return nullptr;
    std::copy(cells->block.get(), cells->block.get() + n, made->block.get());
    for (int c = 0; c < cols; ++c)
        made->columns[c] = made->block.get() + static_cast<size_t>(c) * static_cast<size_t>(rows);
    cells = std::move(made);
    data = cells->columns.get();
    return data;
}

void MapArray::Clear()
{
    data = nullptr;
    cells.reset();
    fileName.clear();
    lat1 = lat2 = latStep = 0.0;
    lon1 = lon2 = lonStep = 0.0;
    rows = cols = 0;
    maxValue = -PLUS_INF;
    minValue = PLUS_INF;
}

bool MapArray::CreateFromFile(const wxString& path, std::stop_token stop)
{
    try {
        return ReadFile(path, stop);
    } catch (const std::bad_alloc&) {
        // A line too long to buffer, or the cells themselves.
        wxLogError("Error - Not enough memory to read the grid file:\n%s", path);
        return false;
    }
}

bool MapArray::ReadFile(const wxString& path, const std::stop_token& stop)
{
    WarrayLineReader reader;
    if (!reader.Open(path)) {
        wxLogStatus("%s", wxString());
        OpenFailedMessage(path);
        return false;
    }

    // The header is read and checked before anything held now is touched.
    double header[3][2];
    for (int h = 0; h < 3; ++h) {
        std::string_view line;
        if (!reader.NextLine(line)) {
            if (reader.Failed())
                ReadFailedMessage(reader, path);
            else
                wxLogError("Error - Grid file has fewer than three header lines:\n%s", path);
            return false;
        }
        warray::TrimLine(line);
        for (int k = 0; k < 2; ++k) {
            if (warray::NextValue(line, reader, header[h][k]) != warray::VALUE_NUMBER) {
                wxLogError("Error - Grid file header line %d must hold two numbers:\n%s",
                           h + 1, path);
                return false;
            }
        }
    }
    const double newLat1 = header[0][0], newLon1 = header[0][1];
    const double newLat2 = header[1][0], newLon2 = header[1][1];
    const double newLatStep = header[2][0], newLonStep = header[2][1];

    if (!std::isfinite(newLat1) || !std::isfinite(newLon1) || !std::isfinite(newLat2) ||
        !std::isfinite(newLon2)) {
        wxLogError("Error - Grid file corner positions must be finite numbers:\n%s", path);
        return false;
    }
    if (!(newLatStep > 0.0) || !(newLonStep > 0.0) || !std::isfinite(newLatStep) ||
        !std::isfinite(newLonStep)) {
        wxLogError("Error - Grid file steps must be positive numbers (found %s and %s):\n%s",
                   FormatNumber(newLatStep, 6), FormatNumber(newLonStep, 6), path);
        return false;
    }
    // Sizes in double first: a tiny step gives a count far beyond any integer.
    const double colCount = RoundHalfUp(std::fabs(newLon2 - newLon1) / newLonStep) + 1.0;
    const double rowCount = RoundHalfUp(std::fabs(newLat1 - newLat2) / newLatStep) + 1.0;
    if (!(colCount >= 1.0) || !(rowCount >= 1.0) || !std::isfinite(colCount * rowCount) ||
        colCount * rowCount > static_cast<double>(MAX_GRID_CELLS)) {
        wxLogError("Error - Grid file asks for %s x %s cells; at most %s are supported:\n%s",
                   cnum::Format("%.15g", colCount), cnum::Format("%.15g", rowCount),
                   cnum::Format("%lld", static_cast<long long>(MAX_GRID_CELLS)), path);
        return false;
    }
    // Every value takes at least two bytes (a digit and a separator or line
    // end), so a file shorter than that cannot hold its cells: a damaged or
    // hostile header would otherwise commit up to 800 MB on a few bytes.
    // Small grids may still leave rows out, as the format allows.
    const double cellCount = colCount * rowCount;
    const std::int64_t fileBytes = FileSizeOf(path);
    if (cellCount > static_cast<double>(MAX_UNBACKED_GRID_CELLS) && fileBytes >= 0 &&
        cellCount * 2.0 > static_cast<double>(fileBytes)) {
        wxLogError("Error - Grid file header asks for %s x %s cells, but the file's %s bytes "
                   "can hold at most %s values (each takes at least two bytes):\n%s",
                   cnum::Format("%.15g", colCount), cnum::Format("%.15g", rowCount),
                   cnum::Format("%lld", static_cast<long long>(fileBytes)),
                   cnum::Format("%lld", static_cast<long long>(fileBytes / 2)), path);
        return false;
    }
    const int newCols = static_cast<int>(colCount);
    const int newRows = static_cast<int>(rowCount);

    // Rows running north or columns running west from the first corner are
    // stored the other way round, so that row 0 is always the northern edge
    // and column 0 the western one, where every user of the grid puts them.
    // The box then runs from the first corner to the far row or column.
    const bool northward = newLat1 < newLat2;
    const bool westward = newLon1 > newLon2;

    // The cells are read into a grid of their own first: a file that fails
    // while its rows are read, or memory running out, leaves this object as
    // it was.
    if (stop.stop_requested())
        return false;
    MapArray fresh;
    fresh.MapArray::Create(newCols, newRows);
    if (fresh.data == nullptr) {
        wxLogError("Error - Not enough memory for a grid of %d x %d cells:\n%s", newCols, newRows, path);
        return false;
    }
    fresh.ReadRows(reader, path, northward, westward, stop);
    if (stop.stop_requested())
        return false;
    if (reader.Failed()) {
        ReadFailedMessage(reader, path);
        return false;
    }

    fresh.lat1 = newLat1;
    fresh.lon1 = newLon1;
    fresh.lat2 = newLat2;
    fresh.lon2 = newLon2;
    fresh.latStep = newLatStep;
    fresh.lonStep = newLonStep;
    if (northward) {
        fresh.lat1 = newLat1 + (newRows - 1) * newLatStep;
        fresh.lat2 = newLat1;
    }
    if (westward) {
        fresh.lon1 = newLon1 - (newCols - 1) * newLonStep;
        fresh.lon2 = newLon1;
    }
    return TakeReadGrid(fresh);
}

bool MapArray::TakeReadGrid(MapArray& other)
{
    if (&other == this || other.data == nullptr)
        return false;
    const wxString name = other.fileName;
    const double top = other.lat1, bottom = other.lat2, west = other.lon1, east = other.lon2;
    const double rowStep = other.latStep, colStep = other.lonStep;
    const double hi = other.maxValue, lo = other.minValue;
    Clear();
    lat1 = top;
    lat2 = bottom;
    lon1 = west;
    lon2 = east;
    latStep = rowStep;
    lonStep = colStep;
    // Create runs through its virtual slot (a derived class resets its
    // settings there) and takes other's cells instead of allocating.
    adopt = &other;
    Create(other.cols, other.rows);
    adopt = nullptr;
    other.MapArray::Clear();
    if (data == nullptr)
        return false;
    fileName = name;
    maxValue = hi;
    minValue = lo;
    return true;
}

bool MapArray::StopLook(const std::stop_token& stop, int) const
{
    return stop.stop_requested();
}

void MapArray::ReadRows(WarrayLineReader& reader, const wxString& path, bool reverseRows,
                        bool reverseCols, std::stop_token stop)
{
    fileName = path;
    maxValue = -PLUS_INF;
    minValue = PLUS_INF;
    double hi = -PLUS_INF, lo = PLUS_INF;
    for (int r = 0; r < rows; ++r) {
        if (r % ROWS_PER_STOP_LOOK == 0 && StopLook(stop, r))
            break;
        std::string_view line;
        if (!reader.NextLine(line))
            break;   // the remaining rows keep GRID_NO_DATA
        warray::TrimLine(line);
        for (int c = 0; c < cols && !line.empty(); ++c) {
            double x;
            if (warray::NextValue(line, reader, x) == warray::VALUE_NONE)
                break;   // a short line leaves the rest of its row empty
            data[reverseCols ? cols - 1 - c : c][reverseRows ? rows - 1 - r : r] = x;
            if (x != GRID_NO_DATA) {
                if (x > hi)
                    hi = x;
                if (x < lo)
                    lo = x;
            }
        }
    }
    maxValue = hi;
    minValue = lo;
}

// A regular grid of values over a latitude/longitude box, read from a
// ".warray" text file.
//
// File layout (numbers with '.' as the decimal point, any locale):
//   line 1: lat1 lon1        position of the first row and column
//   line 2: lat2 lon2        position of the last row and column
//   line 3: latStep lonStep  row and column spacing, degrees
//   then one line per row, north to south, each with one value per column,
//   west to east. Values are separated by any mix of blanks, tabs and commas;
//   -999 (GRID_NO_DATA) marks a missing value.
#pragma once

#include <Plotbook.h>   // GRID_NO_DATA

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <stop_token>

class WarrayLineReader;

// File-dialog strings of grid files.
extern const wxString GridOpenFilter;
extern const wxString GridDefaultExt;
extern const wxString GridOpenTitle;

// Largest grid a file may ask for, in cells (8 bytes each).
constexpr std::int64_t MAX_GRID_CELLS = 100'000'000;
// Largest grid a file may ask for without holding its values (8 MB): a
// larger grid needs at least two bytes of file per cell.
constexpr std::int64_t MAX_UNBACKED_GRID_CELLS = 1'000'000;

class MapArray {
public:
    // Starts cleared: no cells, every header value 0, range empty.
    MapArray();
    // Frees the cells (through Clear).
    virtual ~MapArray();
    MapArray(const MapArray&) = delete;
    MapArray& operator=(const MapArray&) = delete;

    // Allocates cols x rows cells, every one GRID_NO_DATA, stores cols and
    // rows, empties fileName and the range (maxValue -inf, minValue +inf).
    // Header values are not touched. Does nothing when cells are already
    // allocated (callers clear first), when cols or rows is below 1, when
    // cols x rows exceeds MAX_GRID_CELLS or when memory runs out; data is
    // then left as it was (null after a Clear).
    virtual void Create(int cols, int rows);

    // Frees the cells, sets data to null, empties fileName, sets the six
    // header values, rows and cols to 0, maxValue to -inf, minValue to +inf.
    virtual void Clear();

    // Reads a ".warray" file into this object. Cells are stored north row
    // first and west column first whatever way the file runs: a file whose
    // first latitude is below its last (rows running north) or whose first
    // longitude is above its last (columns running west) is stored reversed,
    // with lat1 the northern row, lon1 the western column, lat2 and lon2 the
    // file's first corner. Returns true when the three
    // header lines were read, are valid and the grid was created; data rows
    // missing at the end of the file stay GRID_NO_DATA.
    // On failure (file not readable, fewer than three header lines, a header
    // line without two numbers, a step that is not a positive finite number,
    // a size below one or above MAX_GRID_CELLS cells, more than
    // MAX_UNBACKED_GRID_CELLS cells and fewer than two bytes of file per
    // cell, a read error, a line longer than TextSource::MAX_LINE, no
    // memory) it logs an error naming the path (and the line) and
    // returns false, and the object keeps what it held before: the rows are
    // read into new cells first, so the old and the new cells are held
    // together for a moment. On success the previous cells are freed, Clear
    // and Create run through their virtual slots (so a derived class resets
    // its settings) and fileName is the path. Throws nothing.
    // stop, when given, is looked at before the data rows and every 256
    // rows: once a stop is requested the read ends, logs nothing, returns
    // false and the object keeps what it held.
    bool CreateFromFile(const wxString& path, std::stop_token stop = {});

    // Takes over what other holds after a read (its cells, the six header
    // values, rows, cols, fileName and the range) without copying a cell;
    // this object's own cells are freed first. Clear and Create run through
    // their virtual slots, as in a successful CreateFromFile, so a derived
    // class resets its settings exactly as a load does. other is left with
    // no cells and its MapArray part cleared (as MapArray::Clear leaves it).
    // Returns false, changing neither object, when other holds no cells or
    // is this object, and false with this object cleared should a derived
    // Create not take the cells. Throws nothing.
    bool TakeReadGrid(MapArray& other);

    // True when cells are allocated.
    bool HasData() const { return data != nullptr; }

    // A share of the cells: while it is held they stay allocated and
    // unchanged, also once this grid has been cleared, replaced or
    // destroyed, so that a worker may read them through data pointers
    // taken now. Null without cells.
    std::shared_ptr<const void> ShareCells() const { return cells; }

    // The cells to change in place: this grid's own, first copied into new
    // ones (data then points to them) while a share of them is held, so
    // that no holder sees a change. Null without cells or memory (the
    // cells are then left as they are).
    double** CellsToWrite();

    // Latitude of row r and longitude of column c, degrees (lat1 - r x
    // latStep, lon1 + c x lonStep; no normalisation).
    double RowLat(int r) const { return lat1 - r * latStep; }
    double ColLon(int c) const { return lon1 + c * lonStep; }

    wxString fileName;          // path of the file the grid came from; empty when none
    double lat1 = 0.0;          // latitude of the first (northern) row, degrees
    double lat2 = 0.0;          // latitude of the last row (sizes the grid only)
    double latStep = 0.0;       // row spacing, degrees
    double lon1 = 0.0;          // longitude of the first (western) column, degrees
    double lon2 = 0.0;          // longitude of the last column (sizes the grid only)
    double lonStep = 0.0;       // column spacing, degrees
    int rows = 0;               // number of data rows
    int cols = 0;               // values per row
    // data[col][row]; null when nothing is allocated. Cells are written
    // through it only while they are not shared (filling a new grid);
    // later changes go through CellsToWrite.
    double** data = nullptr;
    double maxValue;            // largest cell that is not GRID_NO_DATA; -inf when none
    double minValue;            // smallest cell that is not GRID_NO_DATA; +inf when none

protected:
    // Fills the cells from the data lines that follow the header and sets
    // fileName to path and the range. A line with fewer values than columns
    // leaves the rest of its row GRID_NO_DATA; a blank line leaves its whole
    // row GRID_NO_DATA (rows are matched to lines by position).
    // reverseRows stores the file's first line in the last row,
    // reverseCols a line's first value in the last column. A stop requested
    // through stop ends the reading within ROWS_PER_STOP_LOOK rows, the rest
    // left as it is.
    void ReadRows(WarrayLineReader& reader, const wxString& path, bool reverseRows = false,
                  bool reverseCols = false, std::stop_token stop = {});
    static constexpr int ROWS_PER_STOP_LOOK = 256;
    // ReadRows' look at the stop request before `row` (row 0 and every
    // ROWS_PER_STOP_LOOK rows on): true ends the reading.
    virtual bool StopLook(const std::stop_token& stop, int row) const;

private:
    // CreateFromFile without the memory guard
    bool ReadFile(const wxString& path, const std::stop_token& stop);

    // One block behind data, column after column, and the column pointers.
    struct CellBlock {
        std::unique_ptr<double[]> block;
        std::unique_ptr<double*[]> columns;
    };
    std::shared_ptr<CellBlock> cells;
    MapArray* adopt = nullptr;  // while set, Create takes this grid's cells of the same size
};

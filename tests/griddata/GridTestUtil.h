// Helpers shared by the grid data tests.
#pragma once

#include <MapArrayPlus.h>

#include <CNumbers.h>

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cmath>
#include <sstream>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A file in a fresh folder under the system temporary folder, removed with
// the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes, const std::string& name = "grid.warray")
    {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("griddata_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        path = dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    wxString Path() const { return wxString::FromUTF8(path.string()); }

private:
    std::filesystem::path dir;
    std::filesystem::path path;
};

inline wxString DataPath(const std::string& relative)
{
    return wxString::FromUTF8(std::string(PBF_TEST_DATA_DIR) + "/" + relative);
}

// A grid filled from rows of values (north row first), cells of 1 degree
// with the first row at latitude rowsCount - 1 and the first column at 0.
inline void FillGrid(MapArrayPlus& grid, const std::vector<std::vector<double>>& rows,
                     double step = 1.0)
{
    grid.Clear();
    const int r = static_cast<int>(rows.size());
    const int c = static_cast<int>(rows.front().size());
    grid.lat1 = (r - 1) * step;
    grid.lon1 = 0.0;
    grid.lat2 = 0.0;
    grid.lon2 = (c - 1) * step;
    grid.latStep = step;
    grid.lonStep = step;
    grid.Create(c, r);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) {
            const double v = rows[i][j];
            grid.data[j][i] = v;
            if (v != GRID_NO_DATA) {
                grid.maxValue = std::max(grid.maxValue, v);
                grid.minValue = std::min(grid.minValue, v);
            }
        }
}

// Levels and per-level line lengths that the reference contour engines
// traced for a grid of tests/data/warray/reference (see its README.md).
struct ContourExpected {
    double min = 0, max = 0, step = 0;
    std::vector<double> levels;
    std::vector<double> lengthContourpy;
    std::vector<double> lengthGdal;   // NaN where GDAL was not run
};

inline ContourExpected ReadContourExpected(const std::string& name)
{
    ContourExpected e;
    std::ifstream in(std::string(PBF_TEST_DATA_DIR) + "/warray/reference/" + name + ".expected.txt");
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string a, b, c, d, f, g, h;
        if (line.rfind("# min ", 0) == 0) {
            words >> a >> b >> c >> d >> f >> g >> h;
            e.min = cnum::StrToD(c.c_str(), nullptr);
            e.max = cnum::StrToD(f.c_str(), nullptr);
            e.step = cnum::StrToD(h.c_str(), nullptr);
        } else if (!line.empty() && line[0] != '#') {
            words >> a >> b >> c;
            e.levels.push_back(cnum::StrToD(a.c_str(), nullptr));
            e.lengthContourpy.push_back(cnum::StrToD(b.c_str(), nullptr));
            e.lengthGdal.push_back(c == "nan" ? std::nan("") : cnum::StrToD(c.c_str(), nullptr));
        }
    }
    return e;
}

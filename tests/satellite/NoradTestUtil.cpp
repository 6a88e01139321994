/*
 * Builds element sets for tests and reads fixture files back into them or into numeric state rows.
 * Both readers find their file through TleDataPath, under a directory fixed at compile time. A
 * file that cannot be opened gives an empty result and no error, so callers have to check the size
 * or index with bounds checking.
 */
#include "NoradTestUtil.h"

#include "CNumbers.h"

#include <fstream>
#include <sstream>

std::string WithChecksum(std::string line)
{
    line.resize(68, ' ');
    // Digits count by value, a minus counts as 1 and other characters as 0. A sum of 127 leaves 7
    // for column 69.
    int sum = 0;
    for (char c : line) {
        if (c >= '0' && c <= '9')
            sum += c - '0';
        else if (c == '-')
            sum += 1;
    }
    line.push_back(static_cast<char>('0' + sum % 10));
    return line;
}

std::string ReplaceCols(std::string line, size_t first, const std::string& text)
{
    line.replace(first - 1, text.size(), text);
    return line;
}

TLEData MakeTLE(const std::string& name, const std::string& l1, const std::string& l2)
{
    TLEData t;
    t.name = wxString::FromUTF8(name.c_str());
    t.line1 = wxString::FromUTF8(l1.c_str());
    t.line2 = wxString::FromUTF8(l2.c_str());
    return t;
}

std::string TleDataPath(const std::string& fileName)
{
    return std::string(PBF_TEST_DATA_DIR) + "/tle/" + fileName;
}

std::vector<TLEData> ReadTLEFile(const std::string& fileName)
{
    std::ifstream in(TleDataPath(fileName));
    std::vector<TLEData> sets;
    std::string name, l1, l2;
    // An incomplete group of one or two lines at the end is dropped.
    while (std::getline(in, name) && std::getline(in, l1) && std::getline(in, l2))
        sets.push_back(MakeTLE(name, l1, l2));
    return sets;
}

std::map<int, std::vector<StateRow>> ReadStateFile(const std::string& fileName)
{
    std::ifstream in(TleDataPath(fileName));
    std::map<int, std::vector<StateRow>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const char* p = line.c_str();
        char* end = nullptr;
        const int index = static_cast<int>(cnum::StrToLL(p, &end, 10));
        // The value is discarded; the call moves end on to the time column.
        cnum::StrToLL(end, &end, 10); // catalogue number
        StateRow row{};
        row.t = cnum::StrToD(end, &end);
        for (double& v : row.r)
            v = cnum::StrToD(end, &end);
        for (double& v : row.v)
            v = cnum::StrToD(end, &end);
        rows[index].push_back(row);
    }
    return rows;
}

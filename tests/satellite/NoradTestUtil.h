// Helpers shared by the Norad tests: element lines with a fresh checksum and
// the fixture readers (numbers read with '.' whatever the locale).
#pragma once

#include "Norad.h"

#include <map>
#include <string>
#include <vector>

// The line padded/cut to 68 columns with the checksum digit appended.
std::string WithChecksum(std::string line);

// Columns first..last (1-based, inclusive) of line replaced by text (same length).
std::string ReplaceCols(std::string line, size_t first, const std::string& text);

TLEData MakeTLE(const std::string& name, const std::string& l1, const std::string& l2);

// Every three-line set of a file under tests/data/tle.
std::vector<TLEData> ReadTLEFile(const std::string& fileName);

struct StateRow {
    double t;
    double r[3];
    double v[3];
};

// Rows of a state file ("index catalogue t x y z vx vy vz"), by case index.
std::map<int, std::vector<StateRow>> ReadStateFile(const std::string& fileName);

std::string TleDataPath(const std::string& fileName);

// Locations for the city chooser, taken from the labelled points of a point
// list and sorted by name.
#pragma once

#include "Plotbook.h"

#include <wx/string.h>

#include <list>

// One location (value type).
struct CityPoint {
    double lat = 0.0;             // degrees, north positive
    double lon = 0.0;             // degrees, east positive, as in the source list
    double height = NO_ALTITUDE;  // metres above sea level, or NO_ALTITUDE
    wxString city;                // city name, or the whole label when not split
    wxString country;             // country; empty unless the label was split
};

class CityList : public std::list<CityPoint> {
public:
    CityList() = default;
    virtual ~CityList();

    // Appends one entry per labelled location of source (the list is not
    // emptied first). Breaks and unlabelled records are passed over; a
    // distance circle gives one entry, for its labelled centre. The height is
    // the record's altitude when it is measured from sea level, else
    // NO_ALTITUDE. With splitCountry the label is cut at its last comma into
    // city (before, unchanged) and country (after, leading commas, tabs and
    // blanks removed); a label without a comma is all city. Never fails.
    void AddFromPlotbook(const Plotbook& source, bool splitCountry);

    // Sorts by city name with CompareNamesFolded (qwxFileCommon.h) (stable: names that differ
    // only in case keep their order) and removes each entry that repeats the
    // one kept before it exactly (position, city, country with case, height).
    void SortUnique();
};

/*
 * Turns labelled plot points into chooser entries, then orders them. AddFromPlotbook may run for
 * several sources, but SortUnique has to follow the last one, because entries are added at the end
 * unsorted. Both work directly on the inherited list.
 */
#include "CityList.h"

#include "qwxFileCommon.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

CityList::~CityList()
{
    clear();
}

void CityList::AddFromPlotbook(const Plotbook& source, bool splitCountry)
{
    for (auto it = source.begin(); it != source.end(); ++it) {
        const MapPoint& p = *it;
        // Written so that a NaN latitude is passed over too.
        if (!(p.lat >= -90.0) || p.label.empty())
            continue;

        CityPoint entry;
        entry.lat = p.lat;
        entry.lon = p.lon;
        entry.height = p.altRef == ALTREF_SEA_LEVEL ? p.alt : NO_ALTITUDE;
        // npos stands both for "no splitting wanted" and for "no comma found". "Paris, TX, USA" is
        // cut into "Paris, TX" and "USA".
        const size_t comma = splitCountry ? p.label.rfind(',') : wxString::npos;
        if (comma == wxString::npos) {
            entry.city = p.label;
        } else {
            entry.city = p.label.Left(comma);
            entry.country = p.label.Mid(comma + 1);
            TrimLeftChars(entry.country, ",\t ");
        }
        push_back(entry);

        // Leaves the iterator on the break or the last record, so the outer step lands just past
        // the ring.
        if (p.type == POINT_CIRCLE) {
            // The ring of a circle repeats the label on its last point.
            while (std::next(it) != source.end()) {
                ++it;
                if (it->type == POINT_BREAK)
                    break;
            }
        }
    }
}

void CityList::SortUnique()
{
    if (empty())
        return;
    // Folded once per entry, not at every comparison.
    std::vector<std::pair<std::pair<std::string, std::string>, CityPoint>> keyed;
    keyed.reserve(size());
    // The list nodes stay in place and are refilled in sorted order below.
    for (CityPoint& c : *this)
        keyed.push_back({{FoldName(c.city, true), FoldName(c.city, false)}, std::move(c)});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto out = begin();
    for (auto& k : keyed)
        *out++ = std::move(k.second);
    auto kept = begin();
    for (auto it = std::next(kept); it != end();) {
        // Only neighbours are compared, so the sort has to come first.
        if (it->lat == kept->lat && it->lon == kept->lon && it->city == kept->city &&
            it->country == kept->country && it->height == kept->height) {
            it = erase(it);
        } else {
            kept = it;
            ++it;
        }
    }
}

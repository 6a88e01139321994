// KML styles as the KML reader keeps them for one load.
#pragma once

#include "ColourPalette.h"

#include <wx/hashmap.h>
#include <wx/string.h>

#include <list>
#include <unordered_map>

// A style definition of a KML file. A plain style has an empty styleUrl; a
// style map is kept as a style whose styleUrl is the id (without "#") of the
// style of its "normal" pair.
struct KMLStyle {
    wxString id;                                // id of the style or style map
    wxString styleUrl;                          // style map: id of its normal style
    PackedColour lineColour = PackedColour(255, 0, 0);  // LineStyle colour
    PackedColour labelColour = PackedColour(255, 0, 0); // LabelStyle colour
    PackedColour polyColour = PackedColour(255, 255, 255); // PolyStyle colour (kept, not drawn)
};

// The style definitions of one file, in file order.
class KMLStyleList : public std::list<KMLStyle> {
public:
    KMLStyleList() = default;
    KMLStyleList(const KMLStyleList& other) : std::list<KMLStyle>(other) {}
    KMLStyleList& operator=(const KMLStyleList& other);
    virtual ~KMLStyleList() = default;

    // Appends a copy of style at the end.
    void Append(const KMLStyle& style);

    // Looks up id (exact, case-sensitive; the first definition with that id
    // wins) and follows style-map references to a plain style. True with
    // that plain style in style; false when id, or a style it refers to, is
    // not defined, or when the references come back to a style already on
    // the chain (a map referring to itself or maps referring to each other).
    // style is changed only when the result is true.
    bool Find(const wxString& id, KMLStyle& style) const;

private:
    // First style of each id, so that files with a style per placemark do
    // not make every lookup walk the whole list. Rebuilt when the number of
    // styles has changed since it was made (styles are only ever added).
    mutable std::unordered_map<wxString, const KMLStyle*, wxStringHash, wxStringEqual> index;
    mutable size_t indexed = 0;
    const KMLStyle* Lookup(const wxString& id) const;
};

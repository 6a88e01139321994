#include "KMLStyleList.h"

#include <algorithm>
#include <vector>

void KMLStyleList::Append(const KMLStyle& style)
{
    push_back(style);
}

bool KMLStyleList::Find(const wxString& id, KMLStyle& style) const
{
    std::vector<wxString> chain{id};
    wxString current = id;
    for (;;) {
        auto found = std::find_if(begin(), end(),
                                  [&](const KMLStyle& s) { return s.id == current; });
        if (found == end())
            return false;
        if (found->styleUrl.empty()) {
            style = *found;
            return true;
        }
        current = found->styleUrl;
        if (std::find(chain.begin(), chain.end(), current) != chain.end())
            return false; // a cycle of style maps
        chain.push_back(current);
    }
}

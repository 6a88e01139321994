/*
 * Resolves style ids through a pointer index that Lookup fills on demand; Find then walks from one
 * entry's styleUrl to the next until it reaches a plain style.
 */
#include "KMLStyleList.h"

#include <algorithm>
#include <vector>

KMLStyleList& KMLStyleList::operator=(const KMLStyleList& other)
{
    std::list<KMLStyle>::operator=(other);
    // The index was built for the old styles, and with an equal count Lookup would not rebuild it.
    index.clear();
    indexed = 0;
    return *this;
}

void KMLStyleList::Append(const KMLStyle& style)
{
    push_back(style);
}

const KMLStyle* KMLStyleList::Lookup(const wxString& id) const
{
    if (indexed != size()) {
        index.clear();
        for (const KMLStyle& s : *this)
            index.emplace(s.id, &s); // the first definition of an id stays
        indexed = size();
    }
    auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

bool KMLStyleList::Find(const wxString& id, KMLStyle& style) const
{
    std::vector<wxString> chain{id};
    wxString current = id;
    for (;;) {
        const KMLStyle* found = Lookup(current);
        if (!found)
            return false;
        if (found->styleUrl.empty()) {
            style = *found;
            return true;
        }
        current = found->styleUrl;
        // With a referring to b and b to a, the chain holds both when a comes up again.
        if (std::find(chain.begin(), chain.end(), current) != chain.end())
            return false; // a cycle of style maps
        chain.push_back(current);
    }
}

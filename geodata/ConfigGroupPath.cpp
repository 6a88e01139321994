/*
 * Splits a settings header path at its slashes into group names, resolving dot parts in a single
 * pass over the characters.
 */
#include "ConfigGroupPath.h"

std::vector<wxString> ResolveConfigGroupPath(const wxString& path)
{
    std::vector<wxString> parts;
    wxString current;
    // One extra turn at the end closes the last part, so "a/b" keeps its "b".
    for (auto it = path.begin();; ++it) {
        const bool end = it == path.end();
        if (end || *it == '/') {
            if (current == ".") {
                // kept as the start of the next part, as the reader keeps it
            } else if (current == "..") {
                if (!parts.empty()) parts.pop_back();
                current.clear();
            } else if (!current.empty()) {
                parts.push_back(current);
                current.clear();
            }
            if (end) break;
        } else {
            current += *it;
        }
    }
    return parts;
}

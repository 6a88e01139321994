/*
 * Looks names up by a linear scan of the table; first match wins.
 */
#include "BuiltinResources.h"

namespace res {

Resource Find(std::string_view name)
{
    for (size_t i = 0; i < kEntryCount; ++i)
        if (name == kEntries[i].name) return Resource{kEntries[i].data, kEntries[i].size};
    return {};
}

}  // namespace res

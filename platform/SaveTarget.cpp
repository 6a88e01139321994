/*
 * Maps one stat result to a Kind; a failure other than ENOENT lands in Unknown, so such a path is
 * not replaced.
 */
#include "SaveTarget.h"

#include <cerrno>

namespace savetarget {

Kind Classify(const char* path, struct stat* found)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    if (found)
        *found = st;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Special;
}

} // namespace savetarget

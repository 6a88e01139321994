// What a save finds at the path it is about to replace, and whether it may
// replace it. Every writer (data files, images) follows this one rule, so a
// FIFO, a device or a socket is never turned into a plain file.
#pragma once

#include <sys/stat.h>

namespace savetarget {

enum class Kind {
    Missing,   // nothing there (or a link to nothing): a new file is made
    Regular,   // a regular file: it may be replaced
    Folder,    // a folder: never replaced
    Special,   // a FIFO, character or block device, or socket: never replaced
    Unknown    // it could not be examined (no search permission on the way,
               // a loop of links, a name too long): not replaced
};

// The kind of file at path, with symbolic links followed (stat). When found
// is not null and the result is Regular, Folder or Special, *found receives
// the file's status. On Unknown, errno is stat's. path must not be null.
Kind Classify(const char* path, struct stat* found = nullptr);

// True for Missing and Regular: the only kinds a save may put a new file in
// place of.
inline bool MayReplace(Kind kind) { return kind == Kind::Missing || kind == Kind::Regular; }

} // namespace savetarget

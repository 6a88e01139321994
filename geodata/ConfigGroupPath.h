// The one rule by which the two settings readers (the program's own file and
// the older settings, RegConfig.h) turn a group header into a group.
#pragma once

#include <wx/string.h>

#include <vector>

// The groups, from the top, that a header "[path]" of a settings file names
// (path: the text between the brackets, its escapes already undone). Parts
// lie between slashes; empty parts and "." are passed over, though, as in
// the toolkit's reader, the dot of a "." part stays as the start of the part
// after it ("a/./b" is "a" and ".b"); ".." climbs one level and, at the top,
// stays there. Letter case is kept. Empty for the top group. Never fails.
//
// Both files end up in the toolkit's reader, which resolves a header so:
// climbing rather than dropping a header with ".." keeps every stored file
// reading as it always has, and since the path never leaves the top, a
// header gains nothing by ".." that it could not name plainly.
std::vector<wxString> ResolveConfigGroupPath(const wxString& path);

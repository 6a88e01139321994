// The pictures compiled into the program (PNG file data), by name:
// "defaultmap" (640 x 320 equirectangular world, -180 at the left, north up),
// "marker" (30 x 30), "circle1", "arrow1" (32 x 32, the arrow points north),
// "satellite1" (200 x 200), "WHITEBOX" (10 x 10), "dragcursor" (22 x 23),
// "programicon" (32 x 32; also "programicon16", "programicon48"),
// "programiconbmp" (32 x 32), "aboutback" (33 x 211), "kestrella" (60 x 62)
// and the 30 x 30 buttons "up", "down", "left", "right", "plus", "minus".
#pragma once

#include <cstddef>
#include <string_view>

namespace res {

struct Entry {
    const char* name;
    const unsigned char* data;
    size_t size;
};

struct Resource {
    const unsigned char* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr && size > 0; }
};

// The resource of that name (exact, case-sensitive); empty when there is none.
Resource Find(std::string_view name);

extern const Entry kEntries[];
extern const size_t kEntryCount;

}  // namespace res

// The threads of this process, as the system lists them.
#pragma once

#include <dirent.h>

#include <cstddef>

inline std::size_t ThreadCount()
{
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

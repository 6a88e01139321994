// Files a benchmark run makes for itself go in a folder of the run's own
// under the temporary folder, removed when the run ends: two runs side by
// side (a before-and-after comparison) never write or delete each other's
// files. Set PBF_BENCH_KEEP=1 to keep them, for instance to time another
// reader on the same input.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace benchtemp {

// The run's folder, made on first use.
inline const std::filesystem::path& Dir()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
            : path(std::filesystem::temp_directory_path() / ("pbf-bench-" + std::to_string(getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            if (std::getenv("PBF_BENCH_KEEP"))
                return;
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
    return folder.path;
}

// A file of the run's folder.
inline std::string Path(const std::string& name)
{
    return (Dir() / name).string();
}

} // namespace benchtemp

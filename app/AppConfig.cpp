#include "AppConfig.h"

#include <sys/stat.h>

namespace {
constexpr long kConfigStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR;
}

std::unique_ptr<wxFileConfig> OpenAppConfig(const wxString& appName, const wxString& vendorName)
{
    auto config = std::make_unique<wxFileConfig>(appName, vendorName, wxString(), wxString(),
                                                 kConfigStyle);
    // The file holds the static-map key: readable by its user only. A new
    // file is made so; an existing one passes its mode on to the file that
    // replaces it on writing, so it is narrowed first.
    config->SetUmask(0077);
    const wxCharBuffer path = AppConfigFilePath(appName).fn_str();
    struct stat st;
    if (path.data() && lstat(path.data(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        chmod(path.data(), st.st_mode & 0700);
    return config;
}

wxString AppConfigFilePath(const wxString& appName)
{
    return wxFileConfig::GetLocalFileName(appName, kConfigStyle);
}

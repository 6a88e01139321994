#include "AppConfig.h"

namespace {
constexpr long kConfigStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR;
}

std::unique_ptr<wxFileConfig> OpenAppConfig(const wxString& appName, const wxString& vendorName)
{
    return std::make_unique<wxFileConfig>(appName, vendorName, wxString(), wxString(),
                                          kConfigStyle);
}

wxString AppConfigFilePath(const wxString& appName)
{
    return wxFileConfig::GetLocalFileName(appName, kConfigStyle);
}

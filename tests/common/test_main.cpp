// Test entry point shared by every test binary.
#include "BackgroundThread.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/image.h>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk()) {
        std::fprintf(stderr, "failed to initialise wxWidgets\n");
        return 2;
    }
    wxInitAllImageHandlers();
    // A toolkit assertion is a fault of the code under test: it fails the
    // test instead of being printed (or stopping the run). ASCII only, so
    // that reporting it cannot assert again.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(static_cast<const char*>(file.ToAscii()), line)
            << "toolkit assertion in " << func.ToAscii() << ": " << cond.ToAscii() << " "
            << msg.ToAscii();
    });
    // Take the locale from the environment, as the program does through its
    // locale object, so that a comma-decimal run really reads and writes
    // under that locale.
    std::setlocale(LC_ALL, "");
    if (std::getenv("PBF_EXPECT_COMMA_LOCALE")) {
        const char* dp = std::localeconv()->decimal_point;
        if (std::strcmp(dp, ",") != 0) {
            std::fprintf(stderr, "comma-decimal locale requested but decimal point is '%s'\n", dp);
            return 2;
        }
    }
    const int status = RUN_ALL_TESTS();
    // A band or a freer the code under test let go may still be running; it
    // must end before the toolkit and static data are torn down under it.
    if (!BackgroundThread::JoinLetGo(std::chrono::seconds(120))) {
        std::fprintf(stderr, "threads let go were still running 120 s after the last test\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return status;
}

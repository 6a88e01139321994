// The application object: start-up, command line, help controller and the
// program's GUI log target.
#pragma once

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/cursor.h>
#include <wx/generic/logg.h>
#include <wx/string.h>

#include <optional>

class wxHtmlHelpController;
class MainFrame;

class MainApp : public wxApp {
public:
    MainApp();
    ~MainApp() override;

    // Before the toolkit starts: hears the window manager's close requests
    // ahead of the toolkit (see DisabledCloseWatch).
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    // Runs the program, or ends at once with exitStatus when the command
    // line asked for no window (help, or a command line it cannot follow).
    int OnRun() override;
    int OnExit() override;
    wxAppTraits* CreateTraits() override;

    wxString appName = "Plotbook-Flat";
    wxString vendorName = "Quillabar Software";
    wxString versionText = "Plotbook-Flat version 1.5";
    wxString versionNumber = "1.5";
    wxString rightsLine = "Copyright (c) 2026 Quillabar Software";
    // Credit line of the static-map service, shown by the About box.
    wxString mapQuestCredit = L"Static maps \u00a9 MapQuest, \u00a9 OpenStreetMap contributors";
    wxString buildTag;
    wxString dataDir;
    wxCursor busyCursor;
    wxHtmlHelpController* helpController = nullptr;
    // Set when the program ends without a window; its exit status.
    std::optional<int> exitStatus;
    // The help book was found and opened by the help controller.
    bool helpBookFound = false;

    // Full path of the help book the program looks for (the ".zip" book
    // named after the application in the program folder).
    wxString HelpBookPath() const;
    // Opens the help at its contents (topic 0) or at a numbered topic. When
    // the help book is missing it says so in an error box instead and
    // returns false.
    bool ShowHelp(int topic);
};

wxDECLARE_APP(MainApp);

// Installs MyLogGui as the program's GUI log target.
class MyAppTraits : public wxGUIAppTraits {
public:
    wxLog* CreateLogTarget() override;
};

// The GUI log target: one pending error shows a box with "Copy" (puts the
// text on the clipboard) and a default "OK"; one warning or message shows a
// box with "OK" only; several records use the toolkit's combined dialog.
class MyLogGui : public wxLogGui {
protected:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override;
};

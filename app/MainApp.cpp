#include "MainApp.h"

#include "AboutDialog.h"
#include "BusyCursor.h"
#include "CommandLine.h"
#include "DisabledCloseWatch.h"
#include "FileDialogs.h"
#include "HelpWindow.h"
#include "MainFrame.h"
#include "ResourceBitmaps.h"
#include "UiProbe.h"

#include <BackgroundThread.h>
#include <HeapMemory.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <wx/clipbrd.h>
#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

MainApp::MainApp()
{
    // As in a release build: no assertion dialogs; debug and trace records
    // are discarded everywhere.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
}

MainApp::~MainApp() = default;

wxAppTraits* MainApp::CreateTraits() { return new MyAppTraits; }

wxString MainApp::HelpBookPath() const
{
    return wxFileName(dataDir, appName, "zip").GetFullPath();
}

bool MainApp::Initialize(int& argc, wxChar** argv)
{
    DisabledCloseWatch::FilterBeforeToolkit();
    return wxApp::Initialize(argc, argv);
}

bool MainApp::OnInit()
{
    // A file-size limit must fail the write being made, which the writers
    // report and survive, rather than end the program with everything loaded.
    std::signal(SIGXFSZ, SIG_IGN);
    HeapMemory::KeepLargeBlocksMapped();
    wxConvAuto::SetFallbackEncoding(wxFONTENCODING_SYSTEM);
    wxInitAllImageHandlers();
    SetVendorName(vendorName);
    SetVendorDisplayName(vendorName);
    SetAppName(appName);
    SetAppDisplayName(appName);
    dataDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    // Timing from outside; does nothing unless PBF_UI_PROBE is set.
    UiProbe::StartFromEnvironment();
    wxFileSystem::AddHandler(new wxArchiveFSHandler);

    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    const CommandLineResult cmd = ParseCommandLine(args, versionText + " by " + vendorName + "\n");
    if (!cmd.run) {
        if (wxMessageOutput* out = wxMessageOutput::Get()) out->Output(cmd.usage);
        // Ends in OnRun with the command line's status: a failed OnInit
        // would end with 255 also after "--help".
        exitStatus = cmd.exitStatus;
        return true;
    }

    // The toolkit and graphics layer the build runs on.
#ifdef __WXGTK3__
    const char* toolkit = "gtk3";
#else
    const char* toolkit = "gtk";
#endif
    buildTag = wxString::Format("-%s-wx%d.%d.%d-cairo", toolkit, wxMAJOR_VERSION,
                                wxMINOR_VERSION, wxRELEASE_NUMBER);

    // The splash is up before the slow part of start-up (help book, main
    // window with its fonts and settings) and stays its second from then.
    MainFrame* frame = nullptr;
    {
        AboutDialog splash(nullptr, appName, versionText, rightsLine, buildTag, mapQuestCredit);
        splash.splash = true;
        splash.Show();
        splash.Update();
        wxSafeYield(&splash, true);

        helpController = new AppHelpController(wxHF_DEFAULT_STYLE);
        // Kept so that asking for help without a book says so (the controller
        // itself would show nothing).
        helpBookFound = helpController->Initialize(wxFileName(dataDir, appName).GetFullPath());

        frame = new MainFrame();
        SetTopWindow(frame);
        frame->startupFile = cmd.startupFile;

        // No animated busy cursor on this platform: the toolkit's wait cursor.
        busyCursor = wxCursor(wxCURSOR_WAIT);
        if (!busyCursor.IsOk()) busyCursor = *wxHOURGLASS_CURSOR;
        SetAppBusyCursor(&busyCursor);

        // Within the splash's second: the first file chooser of a run is the
        // slowest to build.
        PrepareFileDialogs(frame);

        // Records of the window's construction are shown now, before the splash
        // takes the input.
        wxLog::FlushActive();
        splash.ShowModal();
    }

    frame->Show(true);
    return true;
}

int MainApp::OnRun()
{
    if (exitStatus) return *exitStatus;
    return wxApp::OnRun();
}

int MainApp::OnExit()
{
    // The threads the window let go stop at their next check; none may run
    // on into the teardown of the toolkit and of static data. One that
    // does not end in time (a download waiting on the network, a cancelled
    // read freeing a million records on a busy machine) ends with the
    // process, which then skips that teardown: settings are saved by now,
    // and the let-go threads write nothing. Waited for briefly, so that a
    // close ends the process soon after the window has gone.
    const bool threadsEnded = BackgroundThread::JoinLetGo(std::chrono::milliseconds(200));
    UiProbe::Stop();
    if (!threadsEnded) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    SetAppBusyCursor(nullptr);
    if (helpController) {
        helpController->Quit();
        delete helpController;
        helpController = nullptr;
    }
    return wxApp::OnExit();
}

bool MainApp::ShowHelp(int topic)
{
    if (!helpController || !helpBookFound) {
        wxLogError("Help is not available: the help book \"%s\" was not found.", HelpBookPath());
        return false;
    }
    if (topic == 0) return helpController->DisplayContents();
    return helpController->Display(topic);
}

wxLog* MyAppTraits::CreateLogTarget() { return new MyLogGui; }

void MyLogGui::DoShowSingleLogMessage(const wxString& message, const wxString& title, int style)
{
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (style & wxICON_ERROR) {
        wxMessageDialog dlg(parent, message, title, style | wxOK | wxCANCEL | wxCANCEL_DEFAULT);
        dlg.SetOKCancelLabels(wxMessageDialog::ButtonLabel(wxID_COPY),
                              wxMessageDialog::ButtonLabel(wxID_OK));
        dlg.SetIcons(ProgramIcons());
        if (dlg.ShowModal() == wxID_OK && wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(message));
            wxTheClipboard->Flush();  // keep it after the program ends
            wxTheClipboard->Close();
        }
        return;
    }
    wxMessageDialog dlg(parent, message, title, style | wxOK);
    dlg.SetIcons(ProgramIcons());
    dlg.ShowModal();
}

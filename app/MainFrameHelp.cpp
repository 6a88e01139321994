// Help commands and the About box of the main window.
#include "MainFrame.h"

#include "AboutDialog.h"
#include "MainApp.h"
#include "ViewRules.h"

// Help commands end in the application's ShowHelp, with a fixed topic or one resolved from
// helpTopic; the About box is modal.
void MainFrame::OnAbout(wxCommandEvent&)
{
    MainApp& app = wxGetApp();
    AboutDialog dlg(this, app.appName, app.versionText, app.rightsLine, app.buildTag,
                    app.mapQuestCredit);
    dlg.ShowModal();
}

void MainFrame::OnViewHelp(wxCommandEvent&) { wxGetApp().ShowHelp(HELP_VIEW_HELP); }

void MainFrame::OnLicenceHelp(wxCommandEvent&) { wxGetApp().ShowHelp(HELP_LICENCE); }

// helpTopic depends on the open dialog: DoGridDatSettings sets HELP_GRID_SETTINGS before ShowModal
// and HELP_CONTENTS afterwards.
void MainFrame::OnHelpContext(wxCommandEvent& event)
{
    int topic = 0;
    if (!ResolveHelpTopic(helpTopic, event.GetInt(), topic)) {
        wxLogError("Unknown Help Topic %i.", topic);
        return;
    }
    wxGetApp().ShowHelp(topic);
}

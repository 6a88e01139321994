/*
 * Both row builders go through one helper, which creates the buttons, hands them back through the
 * reference parameters and returns the sizer.
 */
#include "ButtonRows.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace {
wxStdDialogButtonSizer* MakeRow(wxWindow* dialog, wxButton*& ok, wxButton** reset, wxButton*& cancel)
{
    auto* row = new wxStdDialogButtonSizer();
    ok = new wxButton(dialog, wxID_OK);
    row->AddButton(ok);
    // A null reset leaves this button out, the only difference between the two rows.
    if (reset) {
        *reset = new wxButton(dialog, wxID_APPLY, "Reset Defaults");
        row->AddButton(*reset);
    }
    cancel = new wxButton(dialog, wxID_CANCEL);
    row->AddButton(cancel);
    // Realize arranges the buttons added so far, so it follows the last AddButton.
    row->Realize();
    ok->SetDefault();
    return row;
}
}  // namespace

wxStdDialogButtonSizer* MakeSettingsButtonRow(wxWindow* dialog, wxButton*& ok, wxButton*& reset,
                                              wxButton*& cancel)
{
    return MakeRow(dialog, ok, &reset, cancel);
}

wxStdDialogButtonSizer* MakeOkCancelRow(wxWindow* dialog, wxButton*& ok, wxButton*& cancel)
{
    return MakeRow(dialog, ok, nullptr, cancel);
}

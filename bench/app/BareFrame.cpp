// The peer of the program's start-up time: a toolkit frame with nothing in
// it, titled "Bare frame", shown as soon as the toolkit runs. It closes
// like any frame (Alt+F4).
#include <wx/app.h>
#include <wx/frame.h>

class BareFrameApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame");
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareFrameApp);

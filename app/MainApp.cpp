// Start-up of the program: a bare frame until the main window lands.
#include <wx/wx.h>

class MainApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Plotbook-Flat", wxDefaultPosition, wxSize(1000, 600));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MainApp);

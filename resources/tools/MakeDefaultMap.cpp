// Build tool: scales an equirectangular world image down to the built-in
// 640 x 320 "defaultmap".
//   pbf_make_defaultmap SOURCE.jpg OUT.png
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUT.png\n", argv[0]);
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk()) return 2;
    wxInitAllImageHandlers();
    // Silences the toolkit's own log output, so failures show only as the stderr lines below.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(argv[1])) || !image.IsOk()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Only a warning: Rescale does not keep proportions, so a 1000 x 1000 source would still
    // become 640 x 320, with its content squashed to half its height.
    if (image.GetWidth() != 2 * image.GetHeight())
        std::fprintf(stderr, "warning: %s is not twice as wide as high\n", argv[1]);
    image.Rescale(640, 320, wxIMAGE_QUALITY_HIGH);
    if (!image.SaveFile(wxString::FromUTF8(argv[2]), wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

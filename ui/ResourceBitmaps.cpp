/*
 * Decodes built-in PNG data into bitmaps and bundles the program's icon sizes. A missing or
 * undecodable picture travels up as an invalid image, then an invalid bitmap, which the icon loop
 * skips.
 */
#include "ResourceBitmaps.h"

#include "BuiltinResources.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

namespace {
wxImage ResourceImage(const char* name)
{
    const res::Resource r = res::Find(name);
    if (!r) return wxImage();
    // Registered on first need, because LoadFile fails without a PNG handler; wxImage then owns
    // it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(r.data, r.size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxImage();
    return image;
}
}  // namespace

wxBitmap ResourceBitmap(const char* name)
{
    const wxImage image = ResourceImage(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle ProgramIcons()
{
    wxIconBundle icons;
    for (const char* name : {"programicon16", "programicon", "programicon48"}) {
        const wxBitmap bmp = ResourceBitmap(name);
        if (!bmp.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(bmp);
        icons.AddIcon(icon);
    }
    return icons;
}

// The File menu's map image commands: "&Save Image", "Load &Alternate
// Map..." and "&Reload Default Map", and the default world image loaded at
// start-up.
#include "MainFrame.h"

#include "AppIds.h"
#include "BusyCursor.h"
#include "DxFlatMap.h"
#include "FileDialogs.h"
#include "MainApp.h"
#include "qwxFileCommon.h"

#include <HeapMemory.h>

#include <wx/filename.h>

#include <memory>
#include <utility>

// What a world image's reader hands to the UI thread.
struct MapImageRead {
    FlatMapScene::MapImage image;
};

namespace {
const wxString kAltMapTitle = "Choose World MAP Image File...";

wxString DefaultMapPath()
{
    return wxFileName(wxGetApp().dataDir, DefaultWorldImageFile).GetFullPath();
}

// Makes a read default image the world image. The map view keeps the image
// it had when a read failed; asked for the default, the user gets the
// built-in one rather than an alternate image that the menu no longer calls
// alternate.
bool AdoptDefaultMap(DxFlatMap& map, FlatMapScene::MapImage&& image)
{
    if (map.AdoptMapImage(std::move(image), false)) return true;
    if (map.mapFileName != "defaultmap") map.LoadDefaultMapTexture();
    return false;
}
}  // namespace

bool MainFrame::LoadDefaultMap()
{
    wxLogStatus(this, "Loading big blue marble...");
    CancelMapImageReads();
    altMapLoaded = false;
    if (!map) return false;
    return AdoptDefaultMap(*map, FlatMapScene::ReadMapImage(DefaultMapPath()));
}

void MainFrame::SayDefaultMapFailed()
{
    wxLogStatus(this, "Failed to load big blue marble!");
    DoNotify("Failed to load big blue marble map!");
}

void MainFrame::StartDefaultMapRead()
{
    wxLogStatus(this, "Loading big blue marble...");
    const std::uint64_t number = CancelMapImageReads();
    mapImageReadBusy = true;
    FileReader& reader = mapImageReaders.emplace_back();
    const bool started = reader.thread.Start([this, number, path = DefaultMapPath(), handOver = handOver,
                                              before = beforeMapImageRead,
                                              finished = reader.finished](std::stop_token stop) {
        if (before) before(path);
        auto read = std::make_shared<MapImageRead>(FlatMapScene::ReadMapImage(path, stop));
        // Cancelled by a newer world image: freed here, but the start-up
        // goes on. A window gone meanwhile has closed the hand-over.
        if (stop.stop_requested()) read.reset();
        handOver->Post([this, number, read]() mutable {
            mapImageReadBusy = false;
            FileReader::Reap(mapImageReaders);
            if (read && number == mapImageNumber && map) {
                altMapLoaded = false;
                if (AdoptDefaultMap(*map, std::move(read->image)))
                    wxLogStatus(this, wxString());
                else
                    SayDefaultMapFailed();
            } else {
                HeapMemory::FreeElsewhere(std::move(read));
            }
            FinishStartup();
        });
        read.reset();
        finished->store(true);
    });
    if (!started) {
        // No thread: read here, as the menu's "Reload Default Map" does.
        mapImageReaders.pop_back();
        mapImageReadBusy = false;
        if (LoadDefaultMap())
            wxLogStatus(this, wxString());
        else
            SayDefaultMapFailed();
        FinishStartup();
    }
}

std::uint64_t MainFrame::CancelMapImageReads()
{
    // Each reader decodes nothing more and frees what it has read; a
    // result already handed over is dropped by its number.
    FileReader::StopAll(mapImageReaders);
    altMapReadBusy = false;
    return ++mapImageNumber;
}

void MainFrame::StopMapImageRead()
{
    ++mapImageNumber;
    mapImageReadBusy = false;
    altMapReadBusy = false;
    // Nothing more is started once the window closes.
    startupDone = true;
    // A decode cannot be stopped part way: it runs to its end on its own
    // and frees the image.
    FileReader::LetGoAll(mapImageReaders);
}

wxString MainFrame::ImageNameProposal() const
{
    // route.plotbook.txt proposes "route", rain.warray "rain".
    if (gridLoaded) return StripFileExt(StripFileExt(GetFileFullName(grid.fileName)), ".warray");
    if (pointsLoaded) return StripFileExt(StripFileExt(GetFileFullName(points.fileName)), ".plotbook");
    return wxString();
}

void MainFrame::OnSaveImage(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    wxString path = ImageNameProposal();
    wxString ext = ImageDefaultExt;
    if (SaveFileDialog(this, ImageSaveFilter, lastPath, path, ext, ImageSaveTitle) != wxID_OK) return;
    DoSaveImage(path);
}

bool MainFrame::DoSaveImage(const wxString& path)
{
    if (Closing()) return false;
    wxLogStatus(this, "Saving Image...");
    // The writer says itself why a file was not written (a name without
    // .png, .jpg, .bmp or .tga, or a failed write).
    if (map && map->saveBackBuffer(path)) {
        wxLogStatus(this, "Image saved.");
        return true;
    }
    wxLogStatus(this, wxString());
    return false;
}

void MainFrame::OnLoadAltMap(wxCommandEvent&)
{
    wxString path = (altMapLoaded && map) ? map->mapFileName : wxString();
    wxString ext = ImageDefaultExt;
    if (OpenFileDialog(this, ImageOpenFilter, mapPath, path, ext, kAltMapTitle) != wxID_OK) return;
    DoLoadAltMap(path);
}

void MainFrame::DoLoadAltMap(const wxString& path)
{
    wxLogStatus(this, "Loading map file...");
    const std::uint64_t number = CancelMapImageReads();
    altMapReadBusy = true;
    FileReader& reader = mapImageReaders.emplace_back();
    const bool started = reader.thread.Start([this, number, path, handOver = handOver, before = beforeMapImageRead,
                                              finished = reader.finished](std::stop_token stop) {
        if (before) before(path);
        auto read = std::make_shared<MapImageRead>(FlatMapScene::ReadMapImage(path, stop));
        // Cancelled (a newer world image, the window closed): the image is
        // freed here, never shown.
        if (!stop.stop_requested())
            handOver->Post([this, number, read] { OnAltMapRead(number, read); });
        read.reset();
        finished->store(true);
    });
    if (!started) {
        // No thread: read here, as before there were readers.
        mapImageReaders.pop_back();
        AppBusy busy;
        OnAltMapRead(number, std::make_shared<MapImageRead>(FlatMapScene::ReadMapImage(path)));
    }
}

void MainFrame::OnAltMapRead(std::uint64_t number, std::shared_ptr<MapImageRead> read)
{
    FileReader::Reap(mapImageReaders);
    if (number != mapImageNumber) {
        // Handed over just before a newer world image cancelled it.
        HeapMemory::FreeElsewhere(std::move(read));
        return;
    }
    altMapReadBusy = false;
    if (map && map->AdoptMapImage(std::move(read->image), true)) {
        altMapLoaded = true;
        wxLogStatus(this, "Done.");
        ScheduleRedraw();
        return;
    }
    // The map view has named the file and the reason, and kept the world
    // image it had: the user loses nothing for a broken file.
    wxLogStatus(this, wxString());
}

void MainFrame::OnDefaultMap(wxCommandEvent&)
{
    AppBusy busy;
    if (LoadDefaultMap())
        wxLogStatus(this, "Done.");
    else
        SayDefaultMapFailed();
    ScheduleRedraw();
}

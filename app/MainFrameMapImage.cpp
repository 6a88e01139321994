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

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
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

// What the reader shares with the UI thread, under its mutex. It may
// outlive the window (a reader let go at the close).
struct MainFrame::MapImageQueue {
    struct Choice {
        std::uint64_t number = 0;
        wxString path;
        bool isDefault = false;
        std::function<void(const wxString&)> before;
    };
    std::mutex mutex;
    std::optional<Choice> waiting;
    // Stops the read in hand.
    std::stop_source reading;
    // A reader is in its loop: it takes what waits before it ends.
    bool running = false;
    // Reads taken and not yet handed over.
    int inHand = 0;
};

namespace {
using MapImageQueue = MainFrame::MapImageQueue;

// A waiting start-up read dropped for a newer choice: the start-up goes on
// as when its read is cancelled.
void FinishStartupOf(MainFrame* frame, const std::shared_ptr<UiHandOver>& handOver)
{
    handOver->Post([frame] {
        frame->mapImageReadBusy = false;
        frame->FinishStartup();
    });
}
}  // namespace

void MainFrame::StartDefaultMapRead()
{
    wxLogStatus(this, "Loading big blue marble...");
    const std::uint64_t number = CancelMapImageReads(true);
    mapImageReadBusy = true;
    if (QueueMapImageRead(number, DefaultMapPath(), true)) return;
    // No thread: read here, as the menu's "Reload Default Map" does.
    mapImageReadBusy = false;
    if (LoadDefaultMap())
        wxLogStatus(this, wxString());
    else
        SayDefaultMapFailed();
    FinishStartup();
}

bool MainFrame::QueueMapImageRead(std::uint64_t number, const wxString& path, bool isDefault)
{
    if (!mapImageQueue) mapImageQueue = std::make_shared<MapImageQueue>();
    const std::shared_ptr<MapImageQueue> queue = mapImageQueue;
    {
        std::lock_guard lock(queue->mutex);
        // CancelMapImageReads has dropped any choice waiting before.
        queue->waiting = MapImageQueue::Choice{number, path, isDefault, beforeMapImageRead};
        // The reader takes it once its read in hand has ended.
        if (queue->running) return true;
        queue->running = true;
    }
    // A reader that has left its loop is at its end: it is let go, not
    // waited for.
    mapImageReader.LetGo();
    const bool started = mapImageReader.Start([this, queue, handOver = handOver](std::stop_token closing) {
        for (;;) {
            MapImageQueue::Choice c;
            std::stop_source stop;
            {
                std::lock_guard lock(queue->mutex);
                if (!queue->waiting || closing.stop_requested()) {
                    queue->waiting.reset();
                    queue->running = false;
                    return;
                }
                c = std::move(*queue->waiting);
                queue->waiting.reset();
                queue->reading = stop;
                ++queue->inHand;
            }
            // A close stops the read in hand too.
            std::stop_callback onClose(closing, [stop]() mutable { stop.request_stop(); });
            if (c.before) c.before(c.path);
            auto read = std::make_shared<MapImageRead>(FlatMapScene::ReadMapImage(c.path, stop.get_token()));
            // Cancelled by a newer world image or the close: freed here,
            // never shown; a start-up read still lets the start-up go on. A
            // window gone meanwhile has closed the hand-over.
            if (stop.stop_requested()) read.reset();
            const std::uint64_t number = c.number;
            if (c.isDefault)
                handOver->Post([this, number, read]() mutable { OnDefaultMapRead(number, std::move(read)); });
            else if (read)
                handOver->Post([this, number, read] { OnAltMapRead(number, read); });
            read.reset();
            std::lock_guard lock(queue->mutex);
            --queue->inHand;
        }
    });
    if (started) return true;
    std::lock_guard lock(queue->mutex);
    queue->waiting.reset();
    queue->running = false;
    return false;
}

bool MainFrame::MapImageReaderIdle() const
{
    if (!mapImageQueue) return true;
    std::lock_guard lock(mapImageQueue->mutex);
    return !mapImageQueue->running && !mapImageQueue->waiting && mapImageQueue->inHand == 0;
}

void MainFrame::OnDefaultMapRead(std::uint64_t number, std::shared_ptr<MapImageRead> read)
{
    mapImageReadBusy = false;
    if (read && number == mapImageNumber && map) {
        altMapLoaded = false;
        if (AdoptDefaultMap(*map, std::move(read->image)))
            wxLogStatus(this, wxString());
        else
            SayDefaultMapFailed();
    } else {
        HeapMemory::FreeElsewhere(std::move(read), true);
    }
    FinishStartup();
}

std::uint64_t MainFrame::CancelMapImageReads(bool forDefault)
{
    // The read in hand decodes nothing more and frees what it has read; a
    // choice waiting is dropped; a result already handed over is dropped
    // by its number.
    if (mapImageQueue) {
        std::optional<MapImageQueue::Choice> dropped;
        {
            std::lock_guard lock(mapImageQueue->mutex);
            dropped = std::exchange(mapImageQueue->waiting, std::nullopt);
            mapImageQueue->reading.request_stop();
        }
        // A start-up read replaced by another one: that one finishes it.
        if (dropped && dropped->isDefault && !forDefault) FinishStartupOf(this, handOver);
    }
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
    // A decode cannot be stopped part way: the read in hand runs to its
    // end on the reader, which frees the image and takes nothing more.
    if (mapImageQueue) {
        std::lock_guard lock(mapImageQueue->mutex);
        mapImageQueue->waiting.reset();
        mapImageQueue->reading.request_stop();
    }
    mapImageReader.LetGo();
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
    if (QueueMapImageRead(number, path, false)) return;
    // No thread: read here, as before there were readers.
    AppBusy busy;
    OnAltMapRead(number, std::make_shared<MapImageRead>(FlatMapScene::ReadMapImage(path)));
}

void MainFrame::OnAltMapRead(std::uint64_t number, std::shared_ptr<MapImageRead> read)
{
    if (number != mapImageNumber) {
        // Handed over just before a newer world image cancelled it.
        HeapMemory::FreeElsewhere(std::move(read), true);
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

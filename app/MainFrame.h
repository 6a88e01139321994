// The main window: owner of everything the user loads or generates, of the
// display settings the map view draws with, the recent-files history, the
// timers and the exchange with the contour worker.
//
// Its code is split by concern (13 files):
//   MainFrame.cpp          members, construction, close and teardown, event table
//   MainFrameControls.cpp  menus, control panel, status bar and map view
//   MainFrameEvents.cpp    window events, start-up timer, view synchronisation,
//                          move buttons, update-UI handlers
//   MainFrameHelp.cpp      help commands, About and F1
//   MainFrameSettings.cpp  settings persistence and the older-settings migration
//   MainFrameCommands.cpp  point-list, recent-file and view commands, opening
//                          a file by its kind, redraw scheduling
//   MainFrameMapImage.cpp  saving the view, alternate and default world images
//   MainFrameOnline.cpp    static-map background, its options, update check
//   MainFrameGrid.cpp      grid data, its settings and the contour worker
//   MainFrameSatPat.cpp    satellite patterns: load, show, settings
//   MainFrameTLE.cpp       element-set files and ground tracks
//   MainFrameOverlays.cpp  AzEl contours, distance circles and elliptic beams
//   MainFrameExports.cpp   saving overlays and lists as point lists or patterns
#pragma once

#include "MapArrayPlus.h"
#include "MapQuest.h"
#include "OverlayShapes.h"
#include "PlotData.h"
#include "Plotbook.h"
#include "SatPatList.h"
#include "TLEData.h"
#include "ContourExchange.h"
#include "CloseDuringModal.h"
#include "UiHandOver.h"
#include "ViewRules.h"
#include "WorkerThread.h"

#include <BackgroundThread.h>

#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>

class TLEList;
struct GridReadResult;
struct MapImageRead;
struct PointReadResult;
class DxFlatMap;
struct StaticMapFetch;
class wxBitmapButton;
class wxCheckBox;
class wxFileHistory;
class wxMenu;
class wxMenuBar;
class wxNotificationMessageBase;
class wxPanel;
class wxProgressDialog;
class wxRadioBox;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;

// Comment headers of the overlay exports (the creator line, then what the
// file holds). Numbers use a decimal point whatever the locale.
wxString AzElExportHeader(const AzElSettings& s, const wxString& versionText);
// Values that are not a valid range (a grid without cells) print as 0.
wxString GridExportHeader(const wxString& gridFile, double minValue, double maxValue,
                          const wxString& versionText);

class MainFrame : public wxFrame {
public:
    MainFrame();
    ~MainFrame() override;

    bool Create();

    // ---- Members, in declaration order ----
    wxString startupFile;

    wxPanel* controlPanel = nullptr;
    wxBitmapButton* moveUpButton = nullptr;
    wxBitmapButton* moveDownButton = nullptr;
    wxBitmapButton* moveLeftButton = nullptr;
    wxBitmapButton* moveRightButton = nullptr;
    wxBitmapButton* zoomPlusButton = nullptr;
    wxBitmapButton* zoomMinusButton = nullptr;
    wxRadioBox* mapTypeBox = nullptr;
    wxStaticText* latitudeLabel = nullptr;
    wxStaticText* longitudeLabel = nullptr;
    wxStaticText* zoomLabel = nullptr;
    wxStaticText* northLabel = nullptr;
    wxStaticText* eastLabel = nullptr;
    wxTextCtrl* latitudeText = nullptr;
    wxTextCtrl* longitudeText = nullptr;
    wxTextCtrl* zoomText = nullptr;
    wxCheckBox* crossHairsCheck = nullptr;
    wxCheckBox* latLonGridCheck = nullptr;
    wxCheckBox* fileLegendCheck = nullptr;
    wxCheckBox* pointLinesCheck = nullptr;
    wxCheckBox* pointLabelsCheck = nullptr;
    wxCheckBox* azElContoursCheck = nullptr;
    wxCheckBox* azElLabelsCheck = nullptr;
    wxCheckBox* circlesCheck = nullptr;
    wxCheckBox* gridDataCheck = nullptr;
    wxCheckBox* dataLegendCheck = nullptr;
    wxCheckBox* satPatCheck = nullptr;
    wxCheckBox* satIconsCheck = nullptr;
    wxCheckBox* tleTrackCheck = nullptr;
    wxCheckBox* tleLabelsCheck = nullptr;
    wxCheckBox* beamsCheck = nullptr;
    wxCheckBox* beamLabelsCheck = nullptr;
    wxCheckBox* circleLabelsCheck = nullptr;

    DxFlatMap* map = nullptr;
    wxStatusBar* statusBar = nullptr;
    wxMenu* fileMenu = nullptr;
    wxMenu* viewMenu = nullptr;
    wxMenu* optionsMenu = nullptr;
    wxMenu* toolsMenu = nullptr;
    wxFileHistory* fileHistory = nullptr;
    wxNotificationMessageBase* notifier = nullptr;
    // A notification was shown, so there is one to close.
    bool notifierShown = false;
    int helpTopic = 0;
    bool deviceReady = false;
    bool firstShowPending = true;
    bool startupDone = false;
    wxTimer startupTimer;
    Plotbook points;
    bool pointsLoaded = false;
    MapArrayPlus grid;
    bool gridLoaded = false;
    bool altMapLoaded = false;
    bool azElShown = false;
    bool satPatLoaded = false;
    bool beamsShown = false;
    SatPatList satPat;  // the loaded satellite pattern
    SatPatList beams;   // the elliptic-beam outlines
    int azElType = 2;
    bool azElStandardOnly = false;
    int azElStep = 10;
    Plotbook circles;
    bool circlesShown = false;
    bool circleRadials = false;
    int circleSpacing = 30;
    wxString mapPath;
    wxString pointPath;
    wxString satPath;
    wxString satPatPath;
    wxString lastPath;
    bool ignoreNextSize = false;
    wxLocale locale;
    int mapType = 0;
    bool mapQuestShown = false;
    MapQuest mapQuest;
    int mapQuestScaleBar = 0;
    int mapQuestType = 0;
    TLEData tleData;
    bool tleShown = false;
    wxString tleFile;
    wxDateTime trackStart;
    int trackHours = 24;
    int trackMinutes = 0;
    int labelStepMinutes = 10;
    int labelStepSeconds = 0;
    PlotData plotData;
    int viewZoom = 0;
    double viewLat = 0.0;
    double viewLon = 0.0;
    bool showCrossHairs = true;
    bool showLatLonGrid = false;
    bool showFileLegend = false;
    bool showPointLines = true;
    bool showPointLabels = true;
    bool showAzElContours = true;
    bool showAzElLabels = true;
    bool showCircles = true;
    bool showCircleLabels = true;
    bool showBeams = true;
    bool showBeamLabels = true;
    bool showGridData = true;
    bool showDataLegend = true;
    bool showSatPat = true;
    bool showSatIcons = true;
    bool showTLETrack = true;
    bool showTLELabels = true;
    double circleLat = 0.0;
    double circleLon = 0.0;
    double circleRadius = 1000.0;
    double beamLat = 0.0;
    double beamLon = 0.0;
    double beamMajorAxis = 3.0;
    double beamMinorAxis = 3.0;
    double beamAngle = 0.0;
    double beamContourValue = 0.0;
    wxProgressDialog* progressDialog = nullptr;
    wxTimer progressTimer;
    bool workerPending = false;
    // From a successful StartWorker to the worker's completion event.
    bool workerRunning = false;
    // The running or finished worker, let go on completion or when the
    // window closes.
    std::unique_ptr<WorkerThread> worker;
    // What the worker and this thread share: its status, progress, the
    // cancel request and its outcome, each under the exchange's lock.
    std::shared_ptr<ContourExchange> contourExchange = std::make_shared<ContourExchange>();
    // A close of this window while it is disabled (behind a progress
    // window) or a modal dialog is up: the dialogs end as cancelled, then
    // the window closes.
    std::unique_ptr<CloseDuringModal> closeDuringModal;
    // A close of the window is under way: heard while a modal window was
    // up, or the window's close has begun. A handler whose dialog a close
    // ended writes no file and changes no setting or recent file; the
    // writers here refuse as well. The close saves what it always saves.
    bool Closing() const;
    bool closeBegun = false;
    // Puts path first in the recent files, unless the window is closing.
    void AddToRecent(const wxString& path);
    // The worker's level of the busy cursor is shown.
    bool workerBusy = false;
    // The result message is queued and not yet handled.
    bool workerMessageQueued = false;

    // ---- Construction (MainFrameControls.cpp) ----
    void CreateControls();
    wxMenuBar* CreateMenuBar();
    wxMenu* CreateFileMenu();
    wxMenu* CreateViewMenu();
    wxMenu* CreateOptionsMenu();
    wxMenu* CreateToolsMenu();
    wxMenu* CreateHelpMenu();
    // Menu item id of the "&Recent Files" submenu.
    int recentFilesItemId = wxID_ANY;

    // ---- Settings (MainFrameSettings.cpp) ----
    void LoadSettings();
    void SaveSettings();
    // The message of the last failed save, empty after a good one.
    wxString lastSaveError;
    void MigrateFromRegistry();

    // ---- View synchronisation and start-up (MainFrameEvents.cpp) ----
    void ApplyView();

    // ---- Overlays (MainFrameOverlays.cpp) ----
    // The AzEl contour settings the frame and its display settings hold.
    AzElSettings CurrentAzElSettings() const;
    // The beam outlines projected onto the map's beam layers.
    void ShowBeams();
    // Write the beams as a point list or a pattern file at path; the status
    // line and the recent files say what happened. False when not written.
    bool DoSaveBeamPoints(const wxString& path);
    bool DoSaveBeamSatPat(const wxString& path);

    // ---- Saving overlays and lists (MainFrameExports.cpp; DoSavePoints in
    // MainFrameCommands.cpp) ----
    // The overlay exports after their file dialog: each writes its list with
    // its comment header to path, puts path in the recent files and says
    // "Done." only when the file was written. False when nothing was written.
    bool DoSaveAzEl(const wxString& path);
    bool DoSaveTLETrack(const wxString& path, bool altitude);
    bool DoSaveCircles(const wxString& path);
    bool DoSaveSatPat(const wxString& path);
    // The grid's contours to path, written from the contour store on a
    // thread of its own behind a progress window with Cancel; the status
    // line and the recent files follow when it has ended. False when the
    // save did not start (no contours, or the grid is busy).
    bool DoSaveDataContours(const wxString& path);
    // "Save Point List" after its dialog: the point list to path; the legend's
    // name and the recent files change only when the file was written.
    bool DoSavePoints(const wxString& path);
    // Writes list with header to path under the busy cursor, with the status
    // line and the recent files as every save has them; failure says
    // failedText (default "Error - file not saved.").
    bool SavePointListAs(Plotbook& list, const wxString& path, const wxString& header,
                         const wxString& failedText = wxString());

    // ---- Commands and loaders (MainFrameCommands.cpp; the world image in
    // MainFrameMapImage.cpp, grid data in MainFrameGrid.cpp, patterns in
    // MainFrameSatPat.cpp, element sets in MainFrameTLE.cpp) ----
    void DoNotify(const wxString& text);
    bool LoadDefaultMap();
    // The map image commands without their dialogs (MainFrameMapImage.cpp).
    // The view saved to `path` in the format of its extension: true on
    // success; on failure the user has been told why.
    bool DoSaveImage(const wxString& path);
    // Starts making `path` the world image: the file is read and made a
    // texture on a reader thread, and the call returns at once ("Loading
    // map file..."). The world image shown stays, and is drawn, until the
    // read has succeeded; then it is replaced ("Done.", altMapLoaded). A
    // failed read keeps it and, once it has ended, an error names the file
    // and the reason. A newer world image (this again, "Reload Default
    // Map", the start-up's) or closing the window cancels the read: its
    // image is never shown, and freed off the UI thread. Reads run one at a
    // time (mapImageQueue): a newer choice waits for the read in hand. When
    // no thread can be made the file is read here, before this returns.
    void DoLoadAltMap(const wxString& path);
    // From DoLoadAltMap until its image is in use, its read has failed or
    // it is cancelled.
    bool altMapReadBusy = false;
    // The name "&Save Image" proposes: the grid file's, else the point
    // list's, without folder and extension; empty with neither loaded.
    wxString ImageNameProposal() const;
    // Starts loading a point list: the file is read into a working list on
    // a reader thread, then the map builds its layers on a worker; `points`
    // and the map's point layers change together, on the UI thread, once
    // the layers are complete ("Done."). Until then both stay as they were,
    // so every command sees the list shown. A failed read keeps them ("Error
    // - point list not changed." or, with no list before, "Error - point
    // list cleared."). A newer load, "Clear Point List" or closing the
    // window cancels the load in flight. Returns at once.
    void DoLoadPoints(const wxString& path, bool append);
    // After big data has gone (a replace, a clear): the memory the
    // allocator keeps of it goes back to the system, off this thread.
    void ReturnFreedMemory();
    // Cancels the point load in flight, if any; the list and map stay.
    void CancelPointLoad();
    // Escape during a load: cancels it; "Cancelled - point list not
    // changed." on the status line.
    void CancelPointLoadByUser();
    // Cancels it and waits for its reader (at close).
    void StopPointLoad();
    // A point load is in flight (read or build).
    bool pointLoadBusy = false;
    // The number of the load in flight; results of older ones are dropped.
    std::uint64_t pointLoadNumber = 0;
    // Centre the view on the list when the load in flight completes.
    bool centreWhenPointsLoaded = false;
    // A thread reading a point list or a grid file. It owns what it reads
    // and hands its result over through handOver.
    struct FileReader {
        BackgroundThread thread;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
        // Joins the readers of `readers` that have ended.
        static void Reap(std::list<FileReader>& readers)
        {
            readers.remove_if([](const FileReader& r) { return r.finished->load(); });
        }
        // Asks every reader to stop, then joins those that have ended.
        static void StopAll(std::list<FileReader>& readers)
        {
            for (FileReader& r : readers) r.thread.RequestStop();
            Reap(readers);
        }
        // Asks every reader to stop and lets it go: none is waited for.
        static void LetGoAll(std::list<FileReader>& readers)
        {
            for (FileReader& r : readers) r.thread.LetGo();
            readers.clear();
        }
    };
    // Where the threads of this window queue their results; closed when
    // the window closes.
    std::shared_ptr<UiHandOver> handOver = std::make_shared<UiHandOver>(this);
    std::list<FileReader> pointReaders;
    // The world image's one reader: the default image at start-up and
    // those of "Load Alternate Map...". The newest wins: each choice takes
    // the next number and cancels the read in hand; a choice made while a
    // read runs waits for it, and only the newest waiting one is kept, so
    // that one reader at most decodes and one image at most waits.
    struct MapImageQueue;
    std::shared_ptr<MapImageQueue> mapImageQueue;
    BackgroundThread mapImageReader;
    std::uint64_t mapImageNumber = 0;
    // From the start of the start-up's read until it is handed over.
    bool mapImageReadBusy = false;
    // Runs on the world image's reader just before it reads a file (tests
    // hold a read there). Taken with each choice.
    std::function<void(const wxString& path)> beforeMapImageRead;
    // The reader has no read in hand or waiting, and has handed over all
    // it read (tests).
    bool MapImageReaderIdle() const;
    // Hands the read of `path` (the start-up's when `isDefault`) to the
    // reader, starting it when it has none in hand; false when no thread
    // could be made (nothing is queued then).
    bool QueueMapImageRead(std::uint64_t number, const wxString& path, bool isDefault);
    // Reads it; on the UI thread it then becomes the world image (unless
    // the number has moved on) and FinishStartup follows.
    void StartDefaultMapRead();
    // Cancels the world image read in hand and the one waiting; the number
    // of the read that replaces them (a start-up read when `forDefault`).
    std::uint64_t CancelMapImageReads(bool forDefault = false);
    // On the UI thread: the reader has read alternate map `number`.
    void OnAltMapRead(std::uint64_t number, std::shared_ptr<MapImageRead> read);
    // On the UI thread: the reader has read (or, null, dropped) the
    // start-up's default image `number`.
    void OnDefaultMapRead(std::uint64_t number, std::shared_ptr<MapImageRead> read);
    // Lets the world image's reader go (at close).
    void StopMapImageRead();
    // The start-up file, once the world image is in.
    void FinishStartup();
    // Status and notice of a default world image that could not be used.
    void SayDefaultMapFailed();
    // On the UI thread: the reader of load `number` has ended.
    void OnPointsRead(std::uint64_t number, const wxString& path, bool hadList,
                      std::shared_ptr<PointReadResult> result);
    // Loads grid data. The file is read into a grid of its own on a reader
    // thread and the call returns at once ("Loading map grid data
    // file..."); `grid`, its contours and the map's grid stay as they were,
    // and are drawn, until the read has succeeded. Then, on the UI thread,
    // the read grid becomes `grid` (its display settings reset as by any
    // load) and the contours go to the worker: after the settings dialog
    // when interactive (the menu and the recent files), at once when not
    // (the start-up file). A failed read changes nothing ("Error - map grid
    // data not changed." when a grid was loaded). A newer load, Escape, or
    // closing the window cancels a read in flight. Does nothing while the
    // contour worker runs.
    void DoLoadArray(const wxString& path, bool interactive);
    // Cancels the grid read in flight, if any; the grid stays.
    void CancelGridRead();
    // Escape during a grid read: cancels it; "Cancelled - map grid data not
    // changed." on the status line.
    void CancelGridReadByUser();
    // Cancels it and waits for its reader, which stops within a few hundred
    // rows (at close).
    void StopGridRead();
    // A grid read is in flight: the grid commands wait.
    bool gridReadBusy = false;
    // The number of the grid read in flight; results of older ones are dropped.
    std::uint64_t gridReadNumber = 0;
    std::list<FileReader> gridReaders;
    // On the UI thread: the reader of grid read `number` has ended.
    void OnGridRead(std::uint64_t number, const wxString& path, bool interactive,
                    std::shared_ptr<GridReadResult> result);
    // The end of a load once the file is read: read becomes `grid`, then
    // defaults, history, switches, view, the settings dialog when
    // interactive, and the contours.
    void AdoptGridRead(const wxString& path, MapArray& read, bool interactive);
    // The contour worker runs, a grid read is in flight or the contours are
    // being saved: the commands that read or change the grid do nothing.
    bool GridBusy() const { return workerRunning || gridReadBusy || contourSaveBusy; }
    // A save of the contours (MainFrameExports.cpp). Its thread writes a
    // copy of grid.contours taken at the start (sharing the stored entries)
    // and is let go when the window goes; the grid commands wait for it
    // all the same (GridBusy), as the progress window says.
    struct ContourSave;
    struct ContourSaveDeleter {
        void operator()(ContourSave* save) const;
    };
    std::unique_ptr<ContourSave, ContourSaveDeleter> contourSave;
    bool contourSaveBusy = false;
    // The progress window's tick: progress and Cancel, and the end once the
    // thread has ended.
    void OnContourSaveTick();
    void FinishContourSave();
    // At close: the save in flight, if any, is asked to stop and let go;
    // the earlier file stays.
    void StopContourSave();
    void DoLoadSatpat(const wxString& path);
    // Projects satPat from its satellite onto the map's pattern layers (empty
    // layers for an empty pattern) and puts the satellite icon there.
    void ShowSatPat();
    // True when the file held element sets, whether or not a satellite was
    // then chosen; the current track is kept when it held none.
    bool AddTLEFile(const wxString& path);
    // Ground tracks (MainFrameTLE.cpp): choose a set of the list (the
    // chooser for two or more) and build its track with fresh settings;
    // build the track of tleData with the current settings; forget the set
    // and empty the track layers. True when a track was built.
    bool SelectFromTLEList(TLEList& list);
    // Samples the current element set over the track settings into track (two
    // passes: the line, then the time labels) and its legend title; records
    // carry the orbit altitude when altitude is set. False when the set does
    // not parse or a pass fails (logged).
    bool MakeTLETrack(Plotbook& track, wxString& title, bool altitude);
    bool BuildTLETrack();
    void ClearTLETrack();
    // Opens a file with the loader of its kind, as the start-up file
    // (atStartup: a point list replaces and is then centred; grid data is
    // traced once read, without its settings dialog) or a recent file (a
    // point list asks to append or replace; grid data shows its settings
    // dialog). Either is read on a reader thread: returns at once.
    void OpenFileByKind(const wxString& path, FileKind kind, bool atStartup);
    // Moves the members into the controls and applies the view.
    void ApplyViewCommand();
    // One redraw of the map in 33 ms.
    void ScheduleRedraw();

    // ---- Online commands (MainFrameOnline.cpp) ----
    // Makes a static map of the view as it is now (viewLat, viewLon,
    // viewZoom and the map's size) the background: at once from the cache,
    // else after a download on a worker thread, during which the window
    // stays usable. On failure (said to the user) the world image is shown
    // again with "Blue Marble" chosen: mapType 0, mapQuestShown false.
    // Called only while mapType is 1.
    void UpdateMapQuestMap();
    // The static-map download running on its own thread, if any: the window
    // stays usable while a slow server answers. Declared after mapQuest,
    // which it uses, so that it is joined first.
    std::shared_ptr<StaticMapFetch> staticMapFetch;
    BackgroundThread staticMapThread;
    // Lets a download in flight go (at close).
    void StopStaticMapFetch();
    // At close: every thread of the window is asked to stop and let go,
    // and the hand-over closed.
    void StopThreads();
    // At close, once hidden and saved: the point list and the map's copy of
    // its labelled records are kept, unfreed, until the process ends.
    void KeepBigDataUntilExit();
    // On the UI thread when the download has ended.
    void OnStaticMapFetched();
    // The request text of the static map that matches the view now (zoom
    // kept within the static map's range); zoom receives the service's zoom.
    wxString StaticMapQuery(int& zoom);
    // Shows a cached static map, or returns to the world image on failure.
    void ShowStaticMap(const wxString& path, int zoom);
    void StaticMapFailed(const wxString& status);

    // ---- Grid data and the contour worker (MainFrameGrid.cpp) ----
    // Traces grid's contours on the worker behind the progress dialog; on
    // return workerRunning says whether it runs. Drops the old contours.
    void StartWorker();
    // Cancels a running worker and lets it go; the grid keeps no contours.
    void StopWorker();
    // Shows the grid settings dialog and applies it; the dialog's result,
    // wxID_CANCEL without grid data. OK may start the worker.
    int DoGridDatSettings();
    // The worker has handed its outcome over.
    void OnWorkerDone();

    // ---- Event handlers ----
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    void OnUpdateView(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMoveButton(wxCommandEvent& event);
    void OnControlChange(wxCommandEvent& event);
    void OnUpdateMenu(wxUpdateUIEvent& event);
    void OnUpdateControls(wxUpdateUIEvent& event);
    void OnUpdateStatusBar(wxUpdateUIEvent& event);
    // Bound in CreateControls: the map's paint (then status field 1 shows
    // that frame's time) and the window's activation (then the map takes
    // the keyboard when the pointer lies over it, as on entering it).
    void OnMapPainted(wxPaintEvent& event);
    void OnActivate(wxActivateEvent& event);
    void ShowFrameTime();
    // Status field 0 says which layer the map draws on its workers while
    // it does; once it has shown them, the field reads again what the
    // program said last (a load's "Done." or its error).
    void ShowLayerDrawing();
    bool layerDrawingShown = false;
    wxString layerDrawingText;    // what field 0 was given while drawing
    wxString statusUnderDrawing;  // what it said otherwise, shown again after
    void FocusMapUnderPointer();
    void OnCharHook(wxKeyEvent& event);
    // The "&Recent Files" submenu: enabled while the history has entries.
    void OnUpdateRecentFiles(wxUpdateUIEvent& event);
    void OnShow(wxShowEvent& event);
    void OnSize(wxSizeEvent& event);

    void OnAbout(wxCommandEvent& event);
    void OnViewHelp(wxCommandEvent& event);
    void OnHelpContext(wxCommandEvent& event);
    void OnLicenceHelp(wxCommandEvent& event);

    void OnCheckUpdate(wxCommandEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    void OnLoadAltMap(wxCommandEvent& event);
    void OnDefaultMap(wxCommandEvent& event);
    void OnLoadPoints(wxCommandEvent& event);
    void OnSavePoints(wxCommandEvent& event);
    void OnClearPoints(wxCommandEvent& event);
    void OnLoadSatpat(wxCommandEvent& event);
    void OnSaveSatPat(wxCommandEvent& event);
    void OnClearSatpat(wxCommandEvent& event);
    void OnLoadArray(wxCommandEvent& event);
    void OnSaveDataContours(wxCommandEvent& event);
    void OnClearArray(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnClearHistory(wxCommandEvent& event);
    void OnViewLocation(wxCommandEvent& event);
    void OnZoomMenu(wxCommandEvent& event);
    void OnCentrePoints(wxCommandEvent& event);
    void CentreOnPoints();  // the view on the list's middle, the status kept
    void OnZoomPoints(wxCommandEvent& event);
    void OnCentreGrid(wxCommandEvent& event);
    void OnZoomGrid(wxCommandEvent& event);
    void OnMapSettings(wxCommandEvent& event);
    void OnMapQuestOptions(wxCommandEvent& event);
    void OnPointSettings(wxCommandEvent& event);
    void OnSatPatSettings(wxCommandEvent& event);
    void OnGridDatSettings(wxCommandEvent& event);
    void OnAzElContours(wxCommandEvent& event);
    void OnSaveAzEl(wxCommandEvent& event);
    void OnDeleteAzEl(wxCommandEvent& event);
    void OnAddTLETrack(wxCommandEvent& event);
    void OnSaveTLEData(wxCommandEvent& event);
    void OnModTLETrack(wxCommandEvent& event);
    void OnSaveTLETrack(wxCommandEvent& event);
    void OnDeleteTLETrack(wxCommandEvent& event);
    void OnAddCircle(wxCommandEvent& event);
    void OnSaveCircles(wxCommandEvent& event);
    void OnDeleteCircles(wxCommandEvent& event);
    void OnAddBeam(wxCommandEvent& event);
    void OnSaveBeamPoints(wxCommandEvent& event);
    void OnSaveBeamSatPat(wxCommandEvent& event);
    void OnDeleteBeams(wxCommandEvent& event);
    void OnMapType(wxCommandEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnProgressTimer(wxTimerEvent& event);
    void OnMessage(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

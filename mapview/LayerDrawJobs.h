// Kept layers drawn on worker threads: a layer the frame needs and does not
// have yet is drawn in horizontal bands, one per worker, each band by a
// scene of its own (its own device objects, fonts and texture copies, and a
// copy of the view values), into the rows of one layer. The UI thread shows
// an earlier layer meanwhile and takes the finished one at a later frame.
//
// The bands read the scene's data layers and grid as they are: whoever
// changes them stops the jobs first (FlatMapScene::StopLayerDrawing).
// Windowless; the scene drives it on its own thread.
#pragma once

#include "FrameCaches.h"
#include "LineOverlay.h"
#include "PlotData.h"
#include "ReducedLines.h"

#include <GfxFont.h>
#include <GfxOverlay.h>
#include <GfxTexture.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FlatMapScene;

// What the bands of a job make from the layers once for all of them (the
// reduced copies of line layers, the markers' index): the first band that
// needs one makes it, the others wait for it.
struct SharedBandCaches {
    std::mutex mutex;
    FrameCaches caches;  // its marker indexes
};

// The reduced lines the bands of the jobs of one kind draw, kept from job to
// job: a pan or a drag at the same zoom starts drawing at once instead of
// reducing a long line again.
struct KeptBandLines {
    std::mutex mutex;
    LineLayerCache lines;
};

// The kinds of kept layer a job draws; one current job per kind.
enum class KeptLayerKind { Lines = 0, Grid = 1, Markers = 2, Labels = 3 };

class LayerDrawJobs {
public:
    static constexpr int kKinds = 4;

    // What a band's scene takes over from the scene, copied on the UI
    // thread when the job starts.
    struct Setup {
        PlotData view;                 // the view (centre, zoom, settings)
        double pixelsPerDegree = 1.0;
        bool reduceLines = true;
        std::shared_ptr<gfx::Texture> markerTexture, circleTexture, arrowTexture;  // copied per band
        gfx::Vec2 markerCentre, circleCentre, arrowCentre;
        bool haveLabelFont = false;
        gfx::FontDesc labelFont;       // made per band with a font map of its own
        // Draws the layer with the band's scene (its window is the layer).
        std::function<void(FlatMapScene& band)> draw;
    };

    struct Job {
        KeptLayerKind kind = KeptLayerKind::Grid;
        LineOverlayCache::Key key;
        double centreLat = 0.0, centreLon = 0.0;  // the view centre it is drawn for
        bool wholeTurn = false;
        int padX = 0, padY = 0;
        int width = 0, height = 0;                // of the layer, pixels
        // The rows [busyTop, busyBottom) outside which nothing is drawn
        // (busyBottom < 0: any row): only they are cut into pieces, so that
        // a grid over a part of the layer keeps every worker busy.
        int busyTop = 0, busyBottom = -1;
        // The whole layer: made by the first band (clearing tens of MB is
        // not the UI thread's work), or given before Start.
        std::unique_ptr<gfx::Overlay> overlay;
        std::once_flag overlayMade;
        Setup setup;
        std::atomic<bool> cancel{false};
        std::atomic<bool> failed{false};  // a band could not be drawn (memory)
        std::atomic<int> bandsLeft{0};
        // The layer's rows in pieces [top, top + rows), taken in turn by the
        // workers: a worker whose rows hold little takes more of them.
        std::vector<std::pair<int, int>> pieces;
        std::atomic<size_t> nextPiece{0};
        std::atomic<bool> done{false};    // every band has returned
        std::atomic<bool> told{false};    // done, and the host told (for WaitIdle)
        std::vector<std::thread> threads;
        // A scene per band, made and destroyed on the UI thread: its members
        // hold toolkit objects whose counts are not atomic. The workers give
        // them their drawing objects and take them back.
        std::vector<std::unique_ptr<FlatMapScene>> scenes;
        SharedBandCaches shared;
        std::shared_ptr<KeptBandLines> lines;  // of its kind, given by Start
        std::chrono::steady_clock::time_point started;
        // Joins the band threads that are still ending.
        ~Job()
        {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    };

    // ready: called on a worker when a job has finished complete (cheap; it
    // must not call back into this object); never after Stop() has returned.
    explicit LayerDrawJobs(std::function<void()> ready);
    // Stop().
    ~LayerDrawJobs();
    LayerDrawJobs(const LayerDrawJobs&) = delete;
    LayerDrawJobs& operator=(const LayerDrawJobs&) = delete;

    // The current job of `kind`, running or done; null for none.
    Job* Current(KeptLayerKind kind);
    // Starts `job` (its size or overlay, key, centre, pads and setup filled)
    // as the current job of its kind, in bands on up to `bands` workers
    // (1..8), each taking pieces of rows until none are left (a piece a
    // worker for lines, whose every piece walks the whole line; three for
    // the others); the kind's earlier job is cancelled. False, with nothing
    // running, when no thread could be started.
    bool Start(std::unique_ptr<Job> job, int bands);
    // Hands over the current job of `kind` when its bands are done (their
    // threads may still be ending: Dispose it); null otherwise.
    std::unique_ptr<Job> TakeDone(KeptLayerKind kind);
    // Cancels the current job of `kind` (it is joined later, or by Stop).
    void Cancel(KeptLayerKind kind);
    // Lets a job that is done go: what the UI thread must free (the band
    // scenes, the copied view) goes here, the rest (the reduced lines and
    // indexes the bands made, the layer if still held) on a thread of its
    // own, since freeing hundreds of MB takes the system a while.
    void Dispose(std::unique_ptr<Job> job);
    // Cancels every job and joins every worker. Prompt: each band looks at
    // the cancel flag every few thousand records.
    void Stop();
    // The labelled records of a long labels layer, found on a worker before
    // its layer can be drawn (the layer's moves depend on them).
    struct IndexJob {
        LabelIndex::Key key;
        LabelIndex index;
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<bool> told{false};
        std::thread thread;
    };
    // Starts finding the labelled records of `layer` for `key` on a worker,
    // unless that runs already or is done; an index job for another key is
    // cancelled. The layer is read as it is: whoever changes it stops the
    // jobs first (Stop). False when no thread could be started.
    bool StartLabelIndex(const Plotbook& layer, const LabelIndex::Key& key);
    // The finished index job for `key` handed over (joined); null when
    // there is none or it is still running.
    std::unique_ptr<IndexJob> TakeLabelIndex(const LabelIndex::Key& key);

    // Lets go of the reduced lines kept for later jobs (jobs still held
    // keep theirs until they go).
    void ForgetKeptLines();
    // True while a current job is running.
    bool Running() const;
    // True while a current job is running or is done and not taken yet.
    bool Pending() const;
    // The kind of the first running current job; false when none runs.
    bool RunningKind(KeptLayerKind& kind) const;
    // Waits until no current job runs (and the host was told of those that
    // finished) or the timeout passes; true when none runs.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // Joins cancelled jobs whose bands have returned.
    void Reap();
    // Band workers to use by default: hardware threads, 1..8.
    static int DefaultBands();
    // Called on each band's worker before it draws (see
    // FlatMapScene::HoldLayerBands).
    std::function<void()> beforeBand;

private:
    void RunBand(Job* job, FlatMapScene* scene);
    void DisposalLoop();
    void StopLabelIndex();

    std::function<void()> ready_;
    std::unique_ptr<Job> current_[kKinds];
    std::shared_ptr<KeptBandLines> keptLines_[kKinds];
    std::unique_ptr<IndexJob> labelIndex_;
    std::list<std::unique_ptr<Job>> retired_;  // cancelled, maybe still running
    mutable std::mutex mutex_;                 // for the waits on `done`
    std::condition_variable doneChanged_;
    // Jobs being freed off the UI thread, and the thread that frees them.
    std::mutex disposalMutex_;
    std::condition_variable disposalWake_;
    std::vector<std::unique_ptr<Job>> disposals_;
    bool disposalEnd_ = false;
    std::thread disposer_;
};

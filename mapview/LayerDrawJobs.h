// Kept layers drawn on worker threads: a layer the frame needs and does not
// have yet is drawn in horizontal bands on the drawing workers
// (WorkerPool::Drawing, shared by every job), each by a painter
// of its own (its own device objects, fonts and texture copies, and the
// view's values), into the rows of one layer. The UI thread shows an
// earlier layer meanwhile and takes the finished one at a later frame.
//
// A job owns what its bands read: the view's values, snapshots of the data
// (LayerSnapshots.h) held by its drawing, its layer. The UI thread never
// waits for a band: it cancels a job and lets it go (its bands not started
// yet leave the queue); the job's last band, or the freer, frees it. Windowless; the scene drives it on its
// own thread.
#pragma once

#include "FrameCaches.h"
#include "LineOverlay.h"
#include "MapPainter.h"
#include "ReducedLines.h"

#include <GfxFont.h>
#include <GfxOverlay.h>
#include <GfxTexture.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

// The label fonts of the bands, kept from job to job. A font has a font map
// of its own, whose set-up costs some ms; and while one is made, no other
// thread draws text (the fonts' calls run one at a time).
class BandFonts {
public:
    // A font for `desc` drawing on `device`: one given back earlier, or a
    // new one; null when none could be made.
    std::unique_ptr<gfx::Font> Take(gfx::Device& device, const gfx::FontDesc& desc);
    // Keeps `font` for a later Take (its laid-out texts are freed); fonts
    // of other descriptions, and those past two per band, are freed.
    void Give(std::unique_ptr<gfx::Font> font);

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<gfx::Font>> idle_;
};

// The kinds of kept layer a job draws; one current job per kind.
enum class KeptLayerKind { Lines = 0, Grid = 1, Markers = 2, Labels = 3 };

class LayerDrawJobs {
public:
    static constexpr int kKinds = 4;

    // What a band's painter takes over from the scene, copied on the UI
    // thread when the job starts: plain values and objects no other thread
    // changes.
    struct Setup {
        PainterView view;              // its window size is the layer's
        std::shared_ptr<gfx::Texture> markerTexture, circleTexture, arrowTexture;  // copied per band
        gfx::Vec2 markerCentre, circleCentre, arrowCentre;
        bool haveLabelFont = false;
        gfx::FontDesc labelFont;       // each band's has a font map of its own
        // Draws the layer with the band's painter; reads only what it holds.
        std::function<void(MapPainter& band)> draw;
    };

    // What the jobs and their bands share with this object, which may go
    // before them: the host's ready call and the waits on it.
    struct Signals {
        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> ready;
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
        // Set under the signals' mutex: once it is, the host is not told.
        std::atomic<bool> cancel{false};
        std::atomic<bool> failed{false};  // a band could not be drawn (memory)
        std::atomic<int> bandsLeft{0};
        // The layer's rows in pieces [top, top + rows), taken in turn by the
        // workers: a worker whose rows hold little takes more of them.
        std::vector<std::pair<int, int>> pieces;
        std::atomic<size_t> nextPiece{0};
        // Every band has returned and the host was told (when it is to be):
        // set last, under the signals' mutex.
        std::atomic<bool> done{false};
        SharedBandCaches shared;
        std::shared_ptr<KeptBandLines> lines;  // of its kind, given by Start
        std::shared_ptr<BandFonts> fonts;      // given by Start
        std::shared_ptr<Signals> signals;
        std::chrono::steady_clock::time_point started;
        // Band workers started on this job, for tests: a band waits here
        // until the gate opens (null: no gate).
        std::function<void()> bandGate;
    };
    using JobPtr = std::shared_ptr<Job>;

    // ready: called on a worker when a current job has finished, complete
    // or failed (a failed layer is drawn by the frame itself, which must
    // hear of it as of any other); cheap, it must not call back into this
    // object; never for a job cancelled, nor after Stop() has returned.
    explicit LayerDrawJobs(std::function<void()> ready);
    // Stop().
    ~LayerDrawJobs();
    LayerDrawJobs(const LayerDrawJobs&) = delete;
    LayerDrawJobs& operator=(const LayerDrawJobs&) = delete;

    // The current job of `kind`, running or done; null for none.
    Job* Current(KeptLayerKind kind);
    // Starts `job` (its size or overlay, key, centre, pads and setup filled)
    // as the current job of its kind, in `bands` bands (1..8) queued to the
    // drawing workers, each taking pieces of rows until none are left (three
    // a band); the kind's earlier job is cancelled. Bands that cannot be
    // queued are done without. False, with nothing running, when the pool
    // has no worker and none could be started.
    bool Start(std::unique_ptr<Job> job, int bands);
    // Hands over the current job of `kind` when its bands are done; null
    // otherwise.
    JobPtr TakeDone(KeptLayerKind kind);
    // Cancels the current job of `kind` and lets it go.
    void Cancel(KeptLayerKind kind);
    // Lets a job go: what it holds (the layer if still held, the reduced
    // lines and indexes its bands made) is freed by the freer
    // (WorkerPool::Freer), since freeing hundreds of MB takes a while.
    void Dispose(JobPtr job);
    // Cancels every job and lets them go: returns at once, and the host is
    // not told of any of them afterwards. Their queued bands leave the
    // queue; running ones end soon after (they look at the cancel flag every
    // few thousand records).
    void Stop();
    // The labelled records of a long labels layer, found on a worker before
    // its layer can be drawn (the layer's moves depend on them).
    struct IndexJob {
        LabelIndex::Key key;
        std::shared_ptr<const PointSnapshot> points;
        LabelIndex index;
        std::atomic<bool> cancel{false};  // set under the signals' mutex
        std::atomic<bool> done{false};    // the index is made, the host told
    };
    // Starts finding the labelled records of `points` for `key` on a worker,
    // unless that runs already or is done; an index job for another key is
    // cancelled. False when no thread could be started.
    bool StartLabelIndex(std::shared_ptr<const PointSnapshot> points, const LabelIndex::Key& key);
    // The finished index job for `key` handed over; null when there is
    // none or it is still running.
    std::shared_ptr<IndexJob> TakeLabelIndex(const LabelIndex::Key& key);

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
    // Band workers to use by default: hardware threads, 1..8.
    static int DefaultBands();
    // Tests: every band of the jobs started from now on first calls `gate`
    // (null: none) on its worker.
    void SetBandGateForTesting(std::function<void()> gate) { bandGate_ = std::move(gate); }

private:
    static void RunBand(const JobPtr& job);
    // `bands` of the job's bands have returned or will never run: the last
    // one sets it done and tells the host (unless it was cancelled).
    static void FinishBands(Job& job, int bands);
    void StopLabelIndex();

    std::shared_ptr<Signals> signals_;
    JobPtr current_[kKinds];
    std::shared_ptr<KeptBandLines> keptLines_[kKinds];
    std::shared_ptr<BandFonts> bandFonts_ = std::make_shared<BandFonts>();
    std::shared_ptr<IndexJob> labelIndex_;
    std::function<void()> bandGate_;
};

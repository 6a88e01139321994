#include "LayerDrawJobs.h"

#include <BackgroundThread.h>
#include <GfxDevice.h>
#include <GfxLine.h>
#include <GfxSprite.h>
#include <HeapMemory.h>
#include <WorkerPool.h>

#include <algorithm>
#include <new>
#include <thread>

namespace {

// Two idle fonts per band at most: the bands of a job just cancelled still
// hold theirs while the next job's bands start, and each font made anew
// holds up every other thread's text for some ms.
constexpr size_t kMaxIdle = 16;

bool SameFont(const gfx::FontDesc& a, const gfx::FontDesc& b)
{
    return a.height == b.height && a.width == b.width && a.weight == b.weight && a.italic == b.italic &&
           a.charSet == b.charSet && a.pitchAndFamily == b.pitchAndFamily && a.faceName == b.faceName;
}

}  // namespace

std::unique_ptr<gfx::Font> BandFonts::Take(gfx::Device& device, const gfx::FontDesc& desc)
{
    std::unique_ptr<gfx::Font> font;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        auto it = std::find_if(idle_.begin(), idle_.end(),
                               [&desc](const std::unique_ptr<gfx::Font>& f) { return SameFont(f->desc(), desc); });
        if (it != idle_.end()) {
            font = std::move(*it);
            idle_.erase(it);
        }
    }
    if (!font) return gfx::Font::createWithOwnFontMap(device, desc);
    font->rebind(device);
    return font;
}

void BandFonts::Give(std::unique_ptr<gfx::Font> font)
{
    font->dropLayouts();
    std::vector<std::unique_ptr<gfx::Font>> freed;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = idle_.begin(); it != idle_.end();) {
            if (SameFont((*it)->desc(), font->desc())) {
                ++it;
            } else {
                freed.push_back(std::move(*it));
                it = idle_.erase(it);
            }
        }
        if (idle_.size() < kMaxIdle) idle_.push_back(std::move(font));
        else freed.push_back(std::move(font));
    }
    // Freed outside the lock: a font map's end takes a while.
}

LayerDrawJobs::LayerDrawJobs(std::function<void()> ready) : signals_(std::make_shared<Signals>())
{
    signals_->ready = std::move(ready);
}

LayerDrawJobs::~LayerDrawJobs() { Stop(); }

int LayerDrawJobs::DefaultBands()
{
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 8u));
}

LayerDrawJobs::Job* LayerDrawJobs::Current(KeptLayerKind kind) { return current_[static_cast<int>(kind)].get(); }

bool LayerDrawJobs::Start(std::unique_ptr<Job> made, int bands)
{
    Cancel(made->kind);
    JobPtr job(std::move(made));
    if (job->overlay) {
        job->width = job->overlay->width();
        job->height = job->overlay->height();
    }
    const int h = job->width >= 1 ? job->height : 0;
    if (h < 1) return false;
    int first = 0, last = h;
    if (job->busyBottom >= 0) {
        first = std::clamp(job->busyTop, 0, h);
        last = std::clamp(job->busyBottom, first, h);
    }
    const int span = last - first;
    bands = std::clamp(bands, 1, 8);
    bands = std::min(bands, std::max(1, span));
    // Equal pieces, three a worker (one for a lone worker, which has no
    // other to share with), the first ones a row taller when they do not
    // divide; none when nothing is drawn (the layer stays clear).
    const int pieces = std::min(span, bands == 1 ? 1 : bands * 3);
    for (int p = 0, top = first; p < pieces; ++p) {
        const int rows = span / pieces + (p < span % pieces ? 1 : 0);
        job->pieces.emplace_back(top, rows);
        top += rows;
    }
    // Start's own hold on the count, so that no band can finish the job
    // before every band is queued.
    job->bandsLeft = bands + 1;
    job->started = std::chrono::steady_clock::now();
    std::shared_ptr<KeptBandLines>& kept = keptLines_[static_cast<int>(job->kind)];
    if (!kept) kept = std::make_shared<KeptBandLines>();
    job->lines = kept;
    job->fonts = bandFonts_;
    job->signals = signals_;
    job->bandGate = bandGate_;
    // The bands go to the drawing workers, shared by every job; each holds
    // the job, and nobody waits for one.
    WorkerPool& pool = WorkerPool::Drawing();
    int queued = 0;
    while (queued < bands && pool.Post([job] { RunBand(job); }, job.get())) ++queued;
    if (queued == 0) return false;
    // Bands that could not be queued, and Start's hold, go now.
    FinishBands(*job, bands - queued + 1);
    current_[static_cast<int>(job->kind)] = std::move(job);
    return true;
}

void LayerDrawJobs::Dispose(JobPtr job)
{
    if (!job) return;
    // Bands still running hold the job too: the last one out frees it.
    // When the freer has no thread (or no memory for the task), freed here.
    try {
        WorkerPool::Freer().Post([held = std::move(job)]() mutable { held.reset(); });
    } catch (const std::bad_alloc&) {
    }
}

void LayerDrawJobs::FinishBands(Job& job, int bands)
{
    if (bands <= 0 || job.bandsLeft.fetch_sub(bands) != bands) return;
    Signals& signals = *job.signals;
    {
        // Under the mutex Stop cancels under: once Stop has returned,
        // the host hears nothing of this job.
        std::lock_guard lock(signals.mutex);
        // Done before the host hears: the frame it asks for may run
        // before this thread goes on, and must find the layer finished.
        job.done = true;
        if (!job.cancel.load() && signals.ready) signals.ready();
    }
    signals.changed.notify_all();
}

void LayerDrawJobs::RunBand(const JobPtr& held)
{
    Job* job = held.get();
    bool ok = false;
    try {
        if (job->bandGate) job->bandGate();
        std::call_once(job->overlayMade, [job] {
            if (!job->overlay) job->overlay = gfx::Overlay::create(job->width, job->height);
        });
        gfx::PresentParams pp;
        pp.backBufferWidth = pp.backBufferHeight = 1;
        gfx::DeviceConfig config;  // Cairo, a healthy script of its own, no log
        std::unique_ptr<gfx::Device> device = job->overlay ? gfx::Device::create(pp, config) : nullptr;
        if (device) {
            const Setup& s = job->setup;
            device->setAlphaTest(false, 10);
            // The band's own drawing objects, fonts and texture copies.
            gfx::LineDrawer line(*device);
            gfx::Sprite sprite(*device);
            std::unique_ptr<gfx::Font> font;
            if (s.haveLabelFont) font = job->fonts->Take(*device, s.labelFont);
            std::shared_ptr<gfx::Texture> marker = s.markerTexture ? s.markerTexture->clone() : nullptr;
            std::shared_ptr<gfx::Texture> circle = s.circleTexture ? s.circleTexture->clone() : nullptr;
            std::shared_ptr<gfx::Texture> arrow = s.arrowTexture ? s.arrowTexture->clone() : nullptr;
            MarkerScratch scratch;
            MapPainter band;
            band.view = s.view;
            band.view.viewWidth = static_cast<float>(job->overlay->width());
            band.view.viewHeight = static_cast<float>(job->overlay->height());
            band.device = device.get();
            band.line = &line;
            band.sprite = &sprite;
            band.font = font.get();
            band.markerTexture = marker.get();
            band.circleTexture = circle.get();
            band.markerCentre = s.markerCentre;
            band.circleCentre = s.circleCentre;
            band.ownArrowTexture = arrow;
            band.ownCircleTexture = circle;
            band.scratch = &scratch;
            band.cancel = &job->cancel;
            band.bandShared = &job->shared;
            band.bandLines = job->lines.get();
            ok = true;
            for (size_t p; ok && (p = job->nextPiece.fetch_add(1)) < job->pieces.size();) {
                const auto [top, height] = job->pieces[p];
                std::unique_ptr<gfx::Overlay> rows = gfx::Overlay::band(*job->overlay, top, height);
                if (!rows) {
                    ok = false;
                    break;
                }
                band.bandTop = top;
                band.bandBottom = top + height;
                line.setTarget(rows.get());
                sprite.setTarget(rows.get());
                s.draw(band);
                // The objects let go of the piece's surface before it goes.
                line.setTarget(nullptr);
                sprite.setTarget(nullptr);
                ok = !job->cancel.load();
            }
            // The drawing objects go before their device.
            band = MapPainter();
            if (font) job->fonts->Give(std::move(font));
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) job->failed = true;
    FinishBands(*job, 1);
}

LayerDrawJobs::JobPtr LayerDrawJobs::TakeDone(KeptLayerKind kind)
{
    JobPtr& c = current_[static_cast<int>(kind)];
    if (!c || !c->done.load()) return nullptr;
    // The bands wrote the layer's pixels through surfaces of their own.
    if (c->overlay) c->overlay->pixelsChanged();
    return std::move(c);
}

void LayerDrawJobs::Cancel(KeptLayerKind kind)
{
    JobPtr& c = current_[static_cast<int>(kind)];
    if (!c) return;
    {
        std::lock_guard lock(signals_->mutex);
        c->cancel = true;
    }
    // Its bands not started yet leave the queue (their hold on the job goes
    // here, while the job is still held below).
    FinishBands(*c, static_cast<int>(WorkerPool::Drawing().Drop(c.get())));
    Dispose(std::move(c));
}

bool LayerDrawJobs::StartLabelIndex(std::shared_ptr<const PointSnapshot> points, const LabelIndex::Key& key)
{
    if (labelIndex_ && labelIndex_->key == key && !labelIndex_->cancel.load()) return true;
    StopLabelIndex();
    auto job = std::make_shared<IndexJob>();
    job->key = key;
    job->points = std::move(points);
    BackgroundThread worker;
    const bool started = worker.Start([job, signals = signals_] {
        job->index.Build(job->points, job->key.labelAll, &job->cancel);
        {
            std::lock_guard lock(signals->mutex);
            job->done = true;
            if (!job->cancel.load() && signals->ready) signals->ready();
        }
        signals->changed.notify_all();
    });
    if (!started) return false;
    worker.LetGo();
    labelIndex_ = std::move(job);
    return true;
}

std::shared_ptr<LayerDrawJobs::IndexJob> LayerDrawJobs::TakeLabelIndex(const LabelIndex::Key& key)
{
    if (!labelIndex_ || !(labelIndex_->key == key) || !labelIndex_->done.load() || labelIndex_->cancel.load())
        return nullptr;
    return std::move(labelIndex_);
}

void LayerDrawJobs::StopLabelIndex()
{
    if (!labelIndex_) return;
    {
        std::lock_guard lock(signals_->mutex);
        labelIndex_->cancel = true;
    }
    labelIndex_.reset();  // its worker holds it until it returns
}

void LayerDrawJobs::Stop()
{
    StopLabelIndex();
    for (int k = 0; k < kKinds; ++k) Cancel(static_cast<KeptLayerKind>(k));
}

bool LayerDrawJobs::Running() const
{
    KeptLayerKind k;
    return RunningKind(k);
}

void LayerDrawJobs::ForgetKeptLines()
{
    // The reduced copies of a long line are hundreds of MB: freed elsewhere.
    for (std::shared_ptr<KeptBandLines>& k : keptLines_) HeapMemory::FreeElsewhere(std::move(k));
}

bool LayerDrawJobs::Pending() const
{
    for (const JobPtr& c : current_)
        if (c) return true;
    return labelIndex_ != nullptr;
}

bool LayerDrawJobs::RunningKind(KeptLayerKind& kind) const
{
    for (int i = 0; i < kKinds; ++i)
        if (current_[i] && !current_[i]->done.load()) {
            kind = static_cast<KeptLayerKind>(i);
            return true;
        }
    if (labelIndex_ && !labelIndex_->done.load()) {
        kind = KeptLayerKind::Labels;
        return true;
    }
    return false;
}

bool LayerDrawJobs::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(signals_->mutex);
    return signals_->changed.wait_for(lock, timeout, [this] {
        for (const JobPtr& c : current_)
            if (c && !c->done.load()) return false;
        return !labelIndex_ || labelIndex_->done.load();
    });
}

#include "LayerDrawJobs.h"

#include "FlatMapScene.h"

#include <GfxDevice.h>
#include <GfxLine.h>
#include <GfxSprite.h>
#include <ThreadPriority.h>

#include <algorithm>
#include <new>
#include <system_error>

LayerDrawJobs::LayerDrawJobs(std::function<void()> ready) : ready_(std::move(ready)) {}

LayerDrawJobs::~LayerDrawJobs()
{
    Stop();
    if (disposer_.joinable()) {
        {
            std::lock_guard lock(disposalMutex_);
            disposalEnd_ = true;
        }
        disposalWake_.notify_all();
        disposer_.join();
    }
}

int LayerDrawJobs::DefaultBands()
{
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 8u));
}

LayerDrawJobs::Job* LayerDrawJobs::Current(KeptLayerKind kind) { return current_[static_cast<int>(kind)].get(); }

namespace {

void JoinAll(LayerDrawJobs::Job& job)
{
    for (std::thread& t : job.threads)
        if (t.joinable()) t.join();
    job.threads.clear();
}

}  // namespace

bool LayerDrawJobs::Start(std::unique_ptr<Job> job, int bands)
{
    Reap();
    Cancel(job->kind);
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
    // Equal pieces, the first ones a row taller when they do not divide;
    // none when nothing is drawn (the layer stays clear).
    const int pieces = std::min(span, bands * (job->kind == KeptLayerKind::Lines ? 1 : 3));
    for (int p = 0, top = first; p < pieces; ++p) {
        const int rows = span / pieces + (p < span % pieces ? 1 : 0);
        job->pieces.emplace_back(top, rows);
        top += rows;
    }
    job->bandsLeft = bands;
    job->started = std::chrono::steady_clock::now();
    std::shared_ptr<KeptBandLines>& kept = keptLines_[static_cast<int>(job->kind)];
    if (!kept) kept = std::make_shared<KeptBandLines>();
    job->lines = kept;
    Job* j = job.get();
    try {
        for (int b = 0; b < bands; ++b) j->scenes.push_back(std::make_unique<FlatMapScene>());
        for (int b = 0; b < bands; ++b) {
            FlatMapScene* scene = j->scenes[static_cast<size_t>(b)].get();
            j->threads.emplace_back([this, j, scene] {
                LowerThisThreadPriority();
                RunBand(j, scene);
            });
        }
    } catch (const std::system_error&) {
        // The bands not started never count down: those that did are
        // cancelled and joined, and the job goes.
        j->cancel = true;
        JoinAll(*j);
        Dispose(std::move(job));
        return false;
    }
    current_[static_cast<int>(j->kind)] = std::move(job);
    return true;
}

void LayerDrawJobs::Dispose(std::unique_ptr<Job> job)
{
    if (!job) return;
    // Bands that are done touch their scenes no more; their threads may
    // still be ending (a thread's own font data goes at its exit): joined
    // with the rest, off this thread.
    if (!job->done.load()) JoinAll(*job);
    // Toolkit objects (the scenes' members, the view's colours) count their
    // users without atomics: they go on this thread.
    job->scenes.clear();
    job->setup = Setup();
    try {
        std::lock_guard lock(disposalMutex_);
        if (!disposer_.joinable()) disposer_ = std::thread([this] {
            LowerThisThreadPriority();
            DisposalLoop();
        });
        disposals_.push_back(std::move(job));
    } catch (const std::exception&) {
        // No thread or no room in the queue: freed (and joined) here.
    }
    disposalWake_.notify_one();
}

void LayerDrawJobs::DisposalLoop()
{
    std::unique_lock lock(disposalMutex_);
    for (;;) {
        disposalWake_.wait(lock, [this] { return disposalEnd_ || !disposals_.empty(); });
        std::vector<std::unique_ptr<Job>> batch;
        batch.swap(disposals_);
        lock.unlock();
        batch.clear();  // each job joins its band threads as it goes
        lock.lock();
        if (disposalEnd_ && disposals_.empty()) return;
    }
}

void LayerDrawJobs::RunBand(Job* job, FlatMapScene* scene)
{
    bool ok = false;
    FlatMapScene& band = *scene;
    if (beforeBand) beforeBand();
    try {
        std::call_once(job->overlayMade, [job] {
            if (!job->overlay) job->overlay = gfx::Overlay::create(job->width, job->height);
        });
        gfx::PresentParams pp;
        pp.backBufferWidth = pp.backBufferHeight = 1;
        gfx::DeviceConfig config;  // Cairo, a healthy script of its own, no log
        std::unique_ptr<gfx::Device> device = job->overlay ? gfx::Device::create(pp, config) : nullptr;
        if (device) {
            const Setup& s = job->setup;
            band.d3dDevice = std::move(device);
            band.d3dDevice->setAlphaTest(false, 10);
            band.line = std::make_unique<gfx::LineDrawer>(*band.d3dDevice);
            band.sprite = std::make_unique<gfx::Sprite>(*band.d3dDevice);
            if (s.haveLabelFont) band.font = gfx::Font::createWithOwnFontMap(*band.d3dDevice, s.labelFont);
            if (s.markerTexture) band.markerTexture = s.markerTexture->clone();
            if (s.circleTexture) band.circleTexture = s.circleTexture->clone();
            if (s.arrowTexture) band.arrowTexture = s.arrowTexture->clone();
            band.markerCentre = s.markerCentre;
            band.circleCentre = s.circleCentre;
            band.arrowCentre = s.arrowCentre;
            band.plotData = &job->setup.view;
            band.viewWidth = static_cast<float>(job->overlay->width());
            band.viewHeight = static_cast<float>(job->overlay->height());
            band.pixelsPerDegree = static_cast<float>(s.pixelsPerDegree);
            band.reduceLines = s.reduceLines;
            band.cancelDrawing_ = &job->cancel;
            band.bandShared_ = &job->shared;
            band.bandLines_ = job->lines.get();
            ok = true;
            for (size_t p; ok && (p = job->nextPiece.fetch_add(1)) < job->pieces.size();) {
                const auto [top, height] = job->pieces[p];
                std::unique_ptr<gfx::Overlay> rows = gfx::Overlay::band(*job->overlay, top, height);
                if (!rows) {
                    ok = false;
                    break;
                }
                band.bandTop_ = top;
                band.bandBottom_ = top + height;
                band.line->setTarget(rows.get());
                band.sprite->setTarget(rows.get());
                s.draw(band);
                // The objects let go of the piece's surface before it goes.
                band.line->setTarget(nullptr);
                band.sprite->setTarget(nullptr);
                ok = !job->cancel.load();
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // The drawing objects go on this thread; the scene, on the UI thread.
    band.plotData = nullptr;
    band.font.reset();
    band.line.reset();
    band.sprite.reset();
    band.markerTexture.reset();
    band.circleTexture.reset();
    band.arrowTexture.reset();
    band.d3dDevice.reset();
    if (!ok) job->failed = true;
    if (job->bandsLeft.fetch_sub(1) == 1) {
        job->done = true;
        if (!job->cancel.load() && !job->failed.load() && ready_) ready_();
        {
            std::lock_guard lock(mutex_);
            job->told = true;
        }
        doneChanged_.notify_all();
    }
}

std::unique_ptr<LayerDrawJobs::Job> LayerDrawJobs::TakeDone(KeptLayerKind kind)
{
    std::unique_ptr<Job>& c = current_[static_cast<int>(kind)];
    if (!c || !c->done.load()) return nullptr;
    // The bands wrote the layer's pixels through surfaces of their own.
    if (c->overlay) c->overlay->pixelsChanged();
    return std::move(c);
}

void LayerDrawJobs::Cancel(KeptLayerKind kind)
{
    std::unique_ptr<Job>& c = current_[static_cast<int>(kind)];
    if (!c) return;
    c->cancel = true;
    retired_.push_back(std::move(c));
    Reap();
}

void LayerDrawJobs::Reap()
{
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->done.load()) {
            Dispose(std::move(*it));
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

bool LayerDrawJobs::StartLabelIndex(const Plotbook& layer, const LabelIndex::Key& key)
{
    if (labelIndex_ && labelIndex_->key == key && !labelIndex_->cancel.load()) return true;
    StopLabelIndex();
    auto job = std::make_unique<IndexJob>();
    job->key = key;
    IndexJob* j = job.get();
    try {
        j->thread = std::thread([this, j, &layer] {
            LowerThisThreadPriority();
            j->index.Build(layer, j->key.labelAll, &j->cancel);
            j->done = true;
            if (!j->cancel.load() && ready_) ready_();
            {
                std::lock_guard lock(mutex_);
                j->told = true;
            }
            doneChanged_.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    labelIndex_ = std::move(job);
    return true;
}

std::unique_ptr<LayerDrawJobs::IndexJob> LayerDrawJobs::TakeLabelIndex(const LabelIndex::Key& key)
{
    if (!labelIndex_ || !(labelIndex_->key == key) || !labelIndex_->done.load() || labelIndex_->cancel.load())
        return nullptr;
    labelIndex_->thread.join();
    return std::move(labelIndex_);
}

void LayerDrawJobs::StopLabelIndex()
{
    if (!labelIndex_) return;
    labelIndex_->cancel = true;
    if (labelIndex_->thread.joinable()) labelIndex_->thread.join();
    labelIndex_.reset();
}

void LayerDrawJobs::Stop()
{
    StopLabelIndex();
    for (std::unique_ptr<Job>& c : current_)
        if (c) {
            c->cancel = true;
            retired_.push_back(std::move(c));
        }
    for (std::unique_ptr<Job>& j : retired_) Dispose(std::move(j));
    retired_.clear();
}

bool LayerDrawJobs::Running() const
{
    KeptLayerKind k;
    return RunningKind(k);
}

void LayerDrawJobs::ForgetKeptLines()
{
    for (std::shared_ptr<KeptBandLines>& k : keptLines_) k.reset();
}

bool LayerDrawJobs::Pending() const
{
    for (const std::unique_ptr<Job>& c : current_)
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
    std::unique_lock lock(mutex_);
    return doneChanged_.wait_for(lock, timeout, [this] {
        for (const std::unique_ptr<Job>& c : current_)
            if (c && !c->told.load()) return false;
        return !labelIndex_ || labelIndex_->told.load();
    });
}

void FlatMapScene::HoldLayerBands(std::function<void()> hold) { DrawJobs().beforeBand = std::move(hold); }

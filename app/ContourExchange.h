// What the contour worker and the UI thread share, each under a lock: the
// worker's status and progress, the cancel request, and its outcome,
// handed over whole at its end. Each run has a number; what a run that is
// no longer the current one reports (a worker let go) is dropped, on its
// own thread.
#pragma once

#include "UiHandOver.h"

#include <WorkerThread.h>

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class ContourExchange : public std::enable_shared_from_this<ContourExchange> {
public:
    // ---- UI side ----

    // Starts a new run: status, progress, cancel request and outcome are
    // cleared, and an older run is no longer heard. onDone runs on the UI
    // thread, through handOver, once this run's outcome is in. Returns the
    // host the run's worker reports to (it keeps this exchange alive).
    std::shared_ptr<WorkerHost> Begin(std::shared_ptr<UiHandOver> handOver, std::function<void()> onDone)
    {
        std::uint64_t run;
        {
            std::lock_guard lock(mutex);
            run = ++current;
            status.clear();
            progress = 0;
            outcome = ContourOutcome();
            hasOutcome = false;
            this->handOver = std::move(handOver);
            this->onDone = std::move(onDone);
        }
        abort = false;
        return std::make_shared<Host>(shared_from_this(), run);
    }
    // Asks the current run to stop.
    void Abort() { abort = true; }
    // No run is current any more: what it still reports is dropped.
    void End()
    {
        std::lock_guard lock(mutex);
        ++current;
        outcome = ContourOutcome();
        hasOutcome = false;
        onDone = nullptr;
    }
    bool AbortAsked() const { return abort; }
    std::uint64_t CurrentRun()
    {
        std::lock_guard lock(mutex);
        return current;
    }
    void Progress(wxString& text, int& percent)
    {
        std::lock_guard lock(mutex);
        text = status;
        percent = progress;
    }
    // The outcome text and the outcome of the current run; false when it
    // has not come in.
    bool Take(wxString& text, ContourOutcome& taken)
    {
        std::lock_guard lock(mutex);
        if (!hasOutcome) return false;
        text = status;
        taken = std::move(outcome);
        outcome = ContourOutcome();
        hasOutcome = false;
        return true;
    }

    // ---- Worker side, through the run's host ----

    void SetStatus(std::uint64_t run, const wxString& text, int percent)
    {
        std::lock_guard lock(mutex);
        if (run != current) return;
        status = text;
        progress = percent;
    }
    bool Aborted(std::uint64_t run)
    {
        // Tests hold the gate to keep the worker at a question.
        std::lock_guard gate(abortGate);
        std::lock_guard lock(mutex);
        return run != current || abort;
    }
    void Finished(std::uint64_t run, ContourOutcome&& finished)
    {
        std::shared_ptr<UiHandOver> to;
        {
            std::lock_guard lock(mutex);
            if (run != current) return;  // dropped here, on the worker
            outcome = std::move(finished);
            hasOutcome = true;
            to = handOver;
        }
        if (to) to->Post([self = shared_from_this(), run] { self->Delivered(run); });
    }

    // Held, the worker waits at its next cancel question (tests).
    std::mutex abortGate;

private:
    class Host : public WorkerHost {
    public:
        Host(std::shared_ptr<ContourExchange> exchange, std::uint64_t run) : exchange(std::move(exchange)), run(run)
        {
        }
        void SetWorkerStatus(const wxString& text, int percent) override { exchange->SetStatus(run, text, percent); }
        bool IsWorkerAborted() override { return exchange->Aborted(run); }
        void WorkerFinished(ContourOutcome&& outcome) override { exchange->Finished(run, std::move(outcome)); }

    private:
        std::shared_ptr<ContourExchange> exchange;
        std::uint64_t run;
    };

    // On the UI thread.
    void Delivered(std::uint64_t run)
    {
        std::function<void()> done;
        {
            std::lock_guard lock(mutex);
            if (run != current) return;
            done = onDone;
        }
        if (done) done();
    }

    std::mutex mutex;
    std::uint64_t current = 0;
    wxString status;
    int progress = 0;
    std::atomic<bool> abort{false};
    ContourOutcome outcome;
    bool hasOutcome = false;
    std::shared_ptr<UiHandOver> handOver;
    std::function<void()> onDone;
};

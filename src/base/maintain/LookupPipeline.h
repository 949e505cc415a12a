#pragma once

#include "base/resolve/Resolver.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace kestrix {

// A pass that looks up the server names of a list and applies the answers.
// Up to `window` look-ups are in flight at once (asked and not answered), yet
// the answers are applied strictly in list order, one item at a time, so the
// pass reads exactly as if it asked for one name after the other; with a
// window of 1 it does. A look-up that is slow to come back holds up the
// applying, not the asking: the items behind it go on being asked for.
//
// Applying gives the event loop a turn every few milliseconds, so a pile of
// answers that waited behind a slow one never freezes the window.
//
// For each item, in order: `starting` (the item becomes the one the pass
// shows), then, once its answer is there and the pass is neither held nor
// asked to stop, `apply`. `stopRequested` is read before every answer is
// applied; when it says stop, the look-ups in flight are dropped and
// `finished(true)` runs. After the last item, `finished(false)`.
class LookupPipeline : public QObject
{
    Q_OBJECT

public:
    struct Steps
    {
        std::function<QString(qsizetype item)> nameOf;
        std::function<void(qsizetype item)> starting;
        std::function<void(qsizetype item, const LookupAnswer &answer)> apply;
        std::function<bool()> stopRequested; // may be empty: the pass cannot be stopped
        // Sends the item's look-up, with `done` for its answer, and returns
        // true; false when the item needs none, which counts as not found.
        // May be empty: the item's name is asked for its addresses, unless
        // it cannot be a server name.
        std::function<bool(qsizetype item, QObject *context, Resolver::Callback done)> ask;
        std::function<void(bool stopped)> finished;
    };

    LookupPipeline(Resolver &resolver, QObject *parent = nullptr);

    // Runs items `first` to `end` - 1. The call returns when the pass waits
    // for its first answer; a pass with nothing to ask (or only names that
    // cannot be asked for) may run to its end inside it.
    void start(qsizetype first, qsizetype end, int window, Steps steps);

    // While held, answers are kept but none is applied and nothing more is
    // asked. resume() goes on from the item it stopped at, on the next turn
    // of the event loop, after whatever holds the pass has returned.
    void hold();
    void resume();

    bool isRunning() const { return m_running; }
    bool isHeld() const { return m_held; }
    // The item the pass shows: the next one to be applied.
    qsizetype currentItem() const { return m_next; }

private:
    void pump();
    void pumpLater();
    void askMore();
    void answered(quint64 run, qsizetype item, const LookupAnswer &answer);
    void end(bool stopped);

    Resolver &m_resolver;
    Steps m_steps;
    // Items m_next .. m_asked - 1 have been asked for; m_answers holds their
    // answers, in order, as they come.
    std::deque<std::optional<LookupAnswer>> m_answers;
    qsizetype m_next = 0;
    qsizetype m_asked = 0;
    qsizetype m_end = 0;
    qsizetype m_outstanding = 0; // asked for and not answered
    int m_window = 1;
    quint64 m_run = 0; // tells a late answer of an earlier run from the current one
    bool m_running = false;
    bool m_held = false;
    bool m_shown = false; // `starting` has run for m_next
    bool m_pumping = false;
    bool m_pumpQueued = false;
    QObject *m_context = nullptr; // the current run's answers are delivered to it
};

} // namespace kestrix

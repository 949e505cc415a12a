#pragma once

#include "base/maintain/LookupPipeline.h"

#include <QObject>
#include <QString>
#include <functional>

namespace kestrix {

// What the long passes (Verify All, the bookmarks) share: a look-up pipeline
// over their items, which anyone watching may hold while the user thinks
// about stopping it, and signals telling how far it has come. It knows
// nothing of windows; a progress dialog, a tray tip or a command line shows
// what it says.
class LookupPass : public QObject
{
    Q_OBJECT

public:
    explicit LookupPass(Resolver &resolver, QObject *parent = nullptr);

    bool isRunning() const { return m_pipeline.isRunning(); }
    bool isHeld() const { return m_pipeline.isHeld(); }

    // While held, answers are kept and nothing is applied; resume() goes on
    // where the pass stopped, once the caller has returned.
    void hold() { m_pipeline.hold(); }
    void resume() { m_pipeline.resume(); }
    // The pass ends before it applies another answer, with finished(true).
    void requestStop() { m_stopRequested = true; }

    // A look-up the name servers did not answer is no word on its name: it
    // is not applied, only told by noAnswer(). After `limit` of them in a
    // row (1: at the first) the pass stops; until the next run,
    // stoppedForNoAnswer() tells such an end from the user's stop, and
    // trouble() says why.
    void setNoAnswerLimit(int limit) { m_noAnswerLimit = limit; }
    bool stoppedForNoAnswer() const { return !m_trouble.isEmpty(); }
    QString trouble() const { return m_trouble; }

signals:
    // Item `item` (from 0) of `total` is the one in hand: the next to be applied.
    void itemStarted(qsizetype item, qsizetype total, const QString &name);
    // Its answer has been applied, or told by noAnswer().
    void itemDone(qsizetype item, qsizetype total);
    // A look-up's outcome, for those who count them (the tray's picture).
    void lookedUp(const QString &name, bool found);
    // The name servers gave no answer for `name`; `trouble` says why.
    void noAnswer(const QString &name, const QString &trouble);
    void finished(bool stopped);

protected:
    struct Items
    {
        qsizetype total = 0;
        std::function<QString(qsizetype item)> nameOf;
        std::function<void(qsizetype item)> starting; // may be empty
        std::function<void(qsizetype item, const LookupAnswer &answer)> apply;
        std::function<bool(qsizetype item, QObject *context, Resolver::Callback done)> ask; // may be empty
    };
    // Runs over `items.total` items, `inFlight` look-ups at most at a time.
    void run(Items items, int inFlight);
    Resolver &resolver() const { return m_resolver; }

private:
    Resolver &m_resolver;
    LookupPipeline m_pipeline;
    bool m_stopRequested = false;
    int m_noAnswerLimit = 1;
    int m_noAnswersInRow = 0;
    QString m_trouble;
};

} // namespace kestrix

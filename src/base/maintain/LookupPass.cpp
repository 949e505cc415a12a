/*
 * Turns a pass's items into pipeline steps: each item's own starting step runs before itemStarted
 * is emitted, each answer is applied or, when the name servers gave none, told by noAnswer and
 * counted, and finished clears the stop request before it is emitted.
 */
#include "base/maintain/LookupPass.h"

#include <utility>

namespace kestrix {

LookupPass::LookupPass(Resolver &resolver, QObject *parent)
    : QObject(parent), m_resolver(resolver), m_pipeline(resolver, this)
{
}

void LookupPass::run(Items items, int inFlight)
{
    m_stopRequested = false;
    m_noAnswersInRow = 0;
    m_trouble.clear();
    const qsizetype total = items.total;
    LookupPipeline::Steps steps;
    steps.nameOf = items.nameOf;
    steps.ask = std::move(items.ask);
    steps.starting = [this, total, nameOf = items.nameOf, starting = std::move(items.starting)](qsizetype i) {
        if (starting)
            starting(i);
        emit itemStarted(i, total, nameOf(i));
    };
    steps.apply = [this, total, nameOf = items.nameOf,
                   apply = std::move(items.apply)](qsizetype i, const LookupAnswer &answer) {
        if (!answer.noAnswer) {
            m_noAnswersInRow = 0;
            apply(i, answer);
        } else {
            emit noAnswer(nameOf(i), answer.trouble);
            // The count goes back to 0 on any answered look-up, so with a limit of 3, two misses,
            // an answer, then two more misses never stop the pass.
            if (++m_noAnswersInRow >= m_noAnswerLimit) {
                m_trouble = answer.trouble;
                m_stopRequested = true;
            }
        }
        emit itemDone(i, total);
    };
    steps.stopRequested = [this] { return m_stopRequested; };
    steps.finished = [this](bool stopped) {
        m_stopRequested = false;
        emit finished(stopped);
    };
    m_pipeline.start(0, total, inFlight, std::move(steps));
}

} // namespace kestrix

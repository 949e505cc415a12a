#include "base/maintain/LookupPass.h"

#include <utility>

namespace kestrix {

LookupPass::LookupPass(Resolver &resolver, QObject *parent) : QObject(parent), m_pipeline(resolver, this) {}

void LookupPass::run(Items items, int inFlight)
{
    m_stopRequested = false;
    const qsizetype total = items.total;
    LookupPipeline::Steps steps;
    steps.nameOf = items.nameOf;
    steps.starting = [this, total, nameOf = items.nameOf, starting = std::move(items.starting)](qsizetype i) {
        if (starting)
            starting(i);
        emit itemStarted(i, total, nameOf(i));
    };
    steps.apply = [this, total, apply = std::move(items.apply)](qsizetype i, const LookupAnswer &answer) {
        apply(i, answer);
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

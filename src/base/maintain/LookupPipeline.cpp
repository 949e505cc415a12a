#include "base/maintain/LookupPipeline.h"

#include <QElapsedTimer>
#include <algorithm>

namespace kestrix {

namespace {

// How long applying answers may keep the event loop before it gets a turn.
constexpr qint64 kApplySliceMs = 2;

} // namespace

LookupPipeline::LookupPipeline(Resolver &resolver, QObject *parent) : QObject(parent), m_resolver(resolver) {}

void LookupPipeline::start(qsizetype first, qsizetype end, int window, Steps steps)
{
    m_steps = std::move(steps);
    m_answers.clear();
    m_next = m_asked = first;
    m_end = std::max(first, end);
    m_outstanding = 0;
    m_pumpQueued = false;
    m_window = std::max(1, window);
    ++m_run;
    m_running = true;
    m_held = false;
    m_shown = false;
    delete m_context;
    m_context = new QObject(this);
    pump();
}

void LookupPipeline::hold()
{
    if (m_running)
        m_held = true;
}

void LookupPipeline::resume()
{
    if (!m_held)
        return;
    m_held = false;
    pumpLater();
}

void LookupPipeline::pumpLater()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, run = m_run] {
            if (run != m_run)
                return;
            m_pumpQueued = false;
            pump();
        },
        Qt::QueuedConnection);
}

void LookupPipeline::pump()
{
    // A step that runs the event loop (a message box) lets answers in; they
    // are kept, and this loop picks them up when the step returns.
    if (m_pumping)
        return;
    m_pumping = true;
    std::optional<bool> stopped;
    QElapsedTimer slice;
    slice.start();
    while (m_running && !m_held) {
        if (m_steps.stopRequested && m_steps.stopRequested()) {
            stopped = true;
            break;
        }
        if (m_next >= m_end) {
            stopped = false;
            break;
        }
        if (!m_shown) {
            m_shown = true;
            m_steps.starting(m_next);
            continue;
        }
        if (m_answers.empty() || !m_answers.front()) {
            askMore();
            if (m_answers.empty() || !m_answers.front())
                break;
        }
        if (slice.elapsed() >= kApplySliceMs) {
            askMore();
            pumpLater();
            break;
        }
        const LookupAnswer answer = std::move(*m_answers.front());
        m_answers.pop_front();
        m_shown = false;
        m_steps.apply(m_next++, answer);
    }
    m_pumping = false;
    if (stopped)
        end(*stopped);
}

void LookupPipeline::askMore()
{
    while (m_asked < m_end && m_outstanding < m_window) {
        const qsizetype item = m_asked++;
        m_answers.emplace_back();
        Resolver::Callback done = [this, run = m_run, item](const LookupAnswer &answer) {
            answered(run, item, answer);
        };
        if (m_steps.ask) {
            if (!m_steps.ask(item, m_context, std::move(done))) {
                m_answers.back() = LookupAnswer{};
                continue;
            }
        } else {
            const QString name = m_steps.nameOf(item);
            // Text that cannot be a server name is never sent to a name
            // server: it counts as not found, as a failed look-up does.
            if (!isValidHostName(name)) {
                m_answers.back() = LookupAnswer{};
                continue;
            }
            m_resolver.GetIPByHost(name, m_context, std::move(done));
        }
        ++m_outstanding;
    }
}

void LookupPipeline::answered(quint64 run, qsizetype item, const LookupAnswer &answer)
{
    if (run != m_run || !m_running)
        return;
    m_answers[size_t(item - m_next)] = answer;
    --m_outstanding;
    if (item == m_next)
        pump();
    else if (!m_held && !m_pumping)
        askMore();
}

void LookupPipeline::end(bool stopped)
{
    m_running = false;
    m_held = false;
    ++m_run;
    // A pass is the only user of the resolver while it runs.
    if (stopped)
        m_resolver.cancelAll();
    delete m_context;
    m_context = nullptr;
    m_answers.clear();
    // Last, as the caller may start the next run from here.
    if (m_steps.finished) {
        const auto finished = std::move(m_steps.finished);
        m_steps = {};
        finished(stopped);
    }
}

} // namespace kestrix

/*
 * Turns the end signals into a Qt signal. The handler writes the signal number as one byte into a
 * non-blocking pipe, and a notifier on the read end calls readPipe in the event loop, which emits
 * received. The destructor restores the saved handlers before closing the pipe.
 */
#include "base/platform/EndSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace kestrix {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; the handler sees only the writing one.
volatile sig_atomic_t g_writeFd = -1;
int g_readFd = -1;
struct sigaction g_old[std::size(kSignals)];

void onSignal(int signalNumber)
{
    // The write can change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to end: this one can be lost.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    // A second instance while one is live stays inactive.
    if (g_readFd >= 0)
        return;
    int fds[2];
    // Non-blocking, so the handler never stalls and readPipe's loop ends once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readFd = fds[0];
    g_writeFd = fds[1];

    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_old[i]);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_old[i], nullptr);
    delete m_notifier;
    ::close(g_readFd);
    ::close(g_writeFd);
    g_readFd = -1;
    g_writeFd = -1;
}

void EndSignals::readPipe()
{
    unsigned char byte = 0;
    // Drains every queued byte, so each signal that arrived before the loop ran is emitted.
    while (::read(g_readFd, &byte, 1) == 1)
        emit received(byte);
}

} // namespace kestrix

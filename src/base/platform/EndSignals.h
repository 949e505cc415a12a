#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestrix {

// SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, Ctrl+C) as a Qt signal
// of the event loop, so that the program ends its own way, with the hosts
// file put back, rather than wherever the signal finds it. The handler only
// writes the signal's number into a pipe that the loop watches. One at a
// time per process; the signals' old handling comes back when it goes.
class EndSignals : public QObject
{
    Q_OBJECT

public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

    // False when the pipe or a handler could not be set up; the signals then
    // end the program as they would without this.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestrix

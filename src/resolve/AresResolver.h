#pragma once

#include "resolve/Resolver.h"

#include <QHash>
#include <QPointer>
#include <memory>

class QSocketNotifier;
class QTimer;
struct ares_channeldata;
struct hostent;

namespace kestrix {

// The resolver on c-ares, driven by the Qt event loop: each socket c-ares
// opens gets a QSocketNotifier, and one single-shot timer follows c-ares's
// next time-out.
class AresResolver : public Resolver
{
    Q_OBJECT

public:
    struct Options
    {
        int timeoutMs = 3000; // first try; c-ares doubles it for each later round
        int tries = 2;
    };

    // Null when c-ares cannot be set up; `error` says why.
    static std::unique_ptr<AresResolver> create(QString *error) { return create(Options{}, error); }
    static std::unique_ptr<AresResolver> create(const Options &options, QString *error);
    ~AresResolver() override;

    void GetIPByHost(const QString &name, QObject *context, Callback done) override;
    void GetHostByIP(const QString &address, QObject *context, Callback done) override;
    void cancelAll() override;
    int inFlight() const override { return int(m_requests.size()); }
    bool setServers(const QString &list, QString *error) override;
    std::optional<NameServer> firstServer() const override;

private:
    struct Request
    {
        QPointer<QObject> context;
        bool hasContext = false;
        Callback done;
        QString name; // set by GetIPByHost only: asked again for AAAA when there is no A
        bool triedV6 = false;
    };
    struct Notifiers
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    AresResolver() = default;

    quint64 addRequest(QObject *context, Callback done, const QString &name = {});
    void askForAddresses(quint64 id, int family);
    void deliverLater(quint64 id, LookupAnswer answer);
    void deliverQueued();
    void armTimer();
    void process(int readFd, int writeFd);
    void socketStateChanged(int fd, bool readable, bool writable);

    static void onSocketState(void *data, int fd, int readable, int writable);
    static void onHostAnswer(void *arg, int status, int timeouts, ::hostent *host);

    ares_channeldata *m_channel = nullptr;
    QHash<int, Notifiers> m_sockets;
    QTimer *m_timer = nullptr;
    QHash<quint64, Request> m_requests;
    QList<std::pair<quint64, LookupAnswer>> m_ready;
    bool m_flushQueued = false;
    quint64 m_nextId = 1;
};

} // namespace kestrix

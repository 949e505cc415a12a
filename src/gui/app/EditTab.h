#pragma once

#include "gui/app/WindowLock.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QListView;
class QModelIndex;
class QPushButton;

namespace kestrix {

class CommandHost;
class PassProgress;
class VerifyPass;
struct Placer;

// The "&Edit" tab: the list of known servers, Delete, Verify and Verify All.
// The verify commands run the verify pass with the hosts file parked and the
// window locked from the first look-up to the end; Verify All shows its
// progress and can be stopped.
class EditTab : public QWidget
{
    Q_OBJECT

public:
    static inline const QString ownerTag = QStringLiteral("called by cmdVerifyAll");

    explicit EditTab(CommandHost &host);
    ~EditTab() override;

    void setupUi(const Placer &tab);

public slots:
    void cmdDelete_Click();
    void cmdVerify_Click();
    void cmdVerifyAll_Click();
    void lstDns_DblClick(const QModelIndex &index);

private:
    void connectSignals();
    VerifyPass &pass();
    // What both verify commands check before they lock anything: something
    // to verify, and a line to verify it over.
    bool mayStart();
    void lock(WindowLock::Cursor cursor);
    void unlock();
    void VerifyAll();
    void starting(qsizetype item);
    void ended(bool stopped);
    void endSelected();
    void endAll(bool stopped);

    CommandHost &m_host;
    QListView *lstDns = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdVerify = nullptr;
    QPushButton *cmdVerifyAll = nullptr;
    VerifyPass *m_pass = nullptr; // made on first use, after the resolver
    std::unique_ptr<PassProgress> m_progress;
    std::optional<WindowLock> m_lock;
    bool m_all = false; // the pass is Verify All's
    QString m_marker;   // "verified" when the user had selected something
};

} // namespace kestrix

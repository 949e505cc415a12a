#pragma once

#include "app/WindowHelpers.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class QPushButton;

namespace kestrix {

class frmMain;
struct LookupAnswer;

// Verify and Verify All: the servers are looked up afresh while the hosts
// file is parked, and an entry whose address the name service no longer
// gives is rewritten. An entry whose address is a deliberate override
// (0.0.0.0, loopback) is neither looked up nor reported. Both run on one
// look-up pipeline with the window locked from the first look-up to the end.
class VerifyCommand : public QObject
{
    Q_OBJECT

public:
    static inline const QString ownerTag = QStringLiteral("called by cmdVerifyAll");

    explicit VerifyCommand(frmMain &window);

    void cmdVerify_Click();
    void cmdVerifyAll_Click();
    // The verify-all pass over every server. The pipeline keeps its
    // position, so a pass held by Abort goes on where it stopped.
    void VerifyAll();

private:
    bool isRunning() const;
    bool mayStart();
    void lock(bool hourglass);
    void unlock();
    QList<QPushButton *> lockSet() const;
    void makeCurrent(qsizetype row);
    void applyAnswer(qsizetype row, const LookupAnswer &answer);
    // Rewrites the entry when the name service no longer gives its address;
    // true when it did.
    bool entryCheck(qsizetype row, const LookupAnswer &answer);
    // The rows of `rows` to look up: all but the overrides.
    template <typename Rows> std::vector<qsizetype> withoutOverrides(const Rows &rows) const;
    void endSelected();
    void endAll(bool stopped);

    frmMain &m_window;
    std::vector<qsizetype> m_rows; // the rows the pass looks up, in list order
    QString m_marker; // "verified" when the user had selected something
    std::optional<WaitCursor> m_wait;
};

} // namespace kestrix

#pragma once

#include "base/platform/Shell.h"

#include <QList>
#include <QUrl>

namespace kestrix::test {

// Records the programs and addresses it is asked to start or open, and
// starts and opens none of them.
class RecordingShell : public Shell
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        m_started.append({program, arguments});
        return canStart;
    }

    bool openDocument(const QUrl &url) override
    {
        m_opened.append(url);
        return canStart;
    }

    const QList<Start> &started() const { return m_started; }
    const QList<QUrl> &opened() const { return m_opened; }

    // False: every start fails, as when the program is not installed.
    bool canStart = true;

private:
    QList<Start> m_started;
    QList<QUrl> m_opened;
};

} // namespace kestrix::test

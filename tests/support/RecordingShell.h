#pragma once

#include "platform/Shell.h"

#include <QList>

namespace kestrix::test {

// Records the programs it is asked to start and starts none of them.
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

    const QList<Start> &started() const { return m_started; }

    // False: every start fails, as when the program is not installed.
    bool canStart = true;

private:
    QList<Start> m_started;
};

} // namespace kestrix::test

#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace kestrix {

// Starting other programs: always a program and its arguments, never a
// command line for a shell to interpret.
class Shell
{
public:
    virtual ~Shell() = default;
    // Starts the program without waiting for it; false when it cannot be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
    // Opens a mail or web address with the program the desktop has for it;
    // false when the desktop has none.
    virtual bool openDocument(const QUrl &url) = 0;
};

class SystemShell : public Shell
{
public:
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool openDocument(const QUrl &url) override;
};

} // namespace kestrix

#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;

namespace kestrix {

class HostTable;
class Prompter;
class ReportData;
class Resolver;

// What the main window lends the commands of its tabs: the run's shared
// state, its status bar, its tray and its bottom commands. A tab is given
// this, never the window itself.
class CommandHost
{
public:
    enum class TrayPicture { Ready, Working, Found, Failed };
    enum class Command { Save, Report, Help, About, Exit };

    virtual QWidget *mainWindow() = 0;
    virtual Prompter &prompter() const = 0;
    virtual HostTable &hostTable() = 0;
    virtual ReportData &report() = 0;
    // The run's one resolver, made at start-up.
    virtual Resolver &resolver() const = 0;
    // How many look-ups a pass keeps in flight at most (LookupsInFlight).
    virtual int lookupsInFlight() const = 0;

    // Background mode is read live, so a click on the box counts at once,
    // before Apply.
    virtual bool backgroundMode() const = 0;
    virtual bool alwaysOnTop() const = 0;
    // The desktop shows a system tray now; without one nothing is hidden.
    virtual bool hasTray() const = 0;
    // Every network command asks this first: true when the line is up;
    // otherwise the user is offered to connect and the command must end.
    virtual bool ConfirmConnected() = 0;

    // The two status bar panels: the servers-known count and the latest message.
    virtual void setPanel1(const QString &text) = 0;
    virtual void setPanel2(const QString &text) = 0;
    virtual void ShowCount() = 0;

    // What a command tells the tray about its state: the tip and the
    // picture, only while background mode is on.
    virtual void reportInTray(const QString &tip, TrayPicture picture) = 0;
    // A look-up's outcome in the tray: "Done!" or "Unknown!".
    void reportLookupInTray(bool found);
    // A pass stopped because the name servers did not answer: panel 2 and
    // one message say so, with `trouble`, the reason.
    void tellNoAnswer(const QString &trouble);
    // Takes the window to the tray, as a minimise does, and back.
    virtual void minimizeToTray() = 0;
    virtual void restoreFromTray() = 0;

    // Around the verify commands' look-ups: the hosts file is parked under
    // another name, so the system cannot answer from it, and put back after.
    virtual void DisableHostsFile() = 0;
    virtual void RestoreHostsFile() = 0;
    // A verify command's closing message; where the park kept an older
    // parked file instead, if it kept one.
    virtual QString withParkingNote(const QString &done) const = 0;

    // The bottom commands, for a command's lock set. A button and its tray
    // menu twin are always enabled together.
    virtual QPushButton *command(Command which) const = 0;
    virtual void setCommandEnabled(QPushButton *button, bool enabled) = 0;

protected:
    ~CommandHost() = default;
};

} // namespace kestrix

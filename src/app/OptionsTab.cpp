// The settings file and the "&Options" tab: reading the settings at start-up,
// the four option boxes with their "changed" marks, Apply, and the bookmark
// locations written at exit.

#include "app/WindowHelpers.h"
#include "app/frmMain.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "resolve/Resolver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <array>

namespace kestrix {

namespace {

const QString kChanged = QStringLiteral("changed");
const QString kLauncherName = QStringLiteral("Kestrix");

// Each box and each bookmark location carries a tag: a box's is "changed"
// after a click since the last Apply; a location's is the value read at start-up.
QString tagOf(const QObject *control)
{
    return control->property("Tag").toString();
}

void setTag(QObject *control, const QString &tag)
{
    control->setProperty("Tag", tag);
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("y") : QStringLiteral("n");
}

// Writes keys into the settings file one after another and keeps the first
// failure, so that a command reports it once.
class SettingsWriter
{
public:
    explicit SettingsWriter(const QString &programDir) : m_path(settingsPathForWrite(programDir)) {}

    void write(const QString &section, const QString &key, const QString &value)
    {
        FileResult written = WriteIniString(section, key, value, m_path);
        if (!written && m_failure.ok)
            m_failure = written;
    }
    void writeOption(const QString &key, bool on) { write(QStringLiteral("Options"), key, yesNo(on)); }

    QString path() const { return m_path; }
    const FileResult &failure() const { return m_failure; }

private:
    QString m_path;
    FileResult m_failure;
};

// The bookmark locations and their keys in section Bookmarks.
std::array<std::pair<QString, QLineEdit *>, 2> bookmarkLocations(const frmMain &window)
{
    return {
        {{QStringLiteral("Explorer"), window.txtExplorer}, {QStringLiteral("Netscape"), window.txtNetscape}}};
}

} // namespace

void frmMain::LoadSettings()
{
    const IniContent settings = readSettings(m_programDir);
    if (!settings.read)
        m_services.prompter->error(this, QStringLiteral("The settings file %1 could not be read: %2. "
                                                        "Kestrix starts with its default settings.")
                                             .arg(settings.path, settings.read.reason));

    const std::pair<QString, QCheckBox *> options[] = {{QStringLiteral("AlwaysOnTop"), chkTop},
                                                       {QStringLiteral("BackgroundMode"), chkBackground},
                                                       {QStringLiteral("Shortcut"), chkShortcut},
                                                       {QStringLiteral("Startup"), chkStartup}};
    // Only the keys count, exactly as written; the sections are not looked at.
    for (const IniEntry &entry : settings.entries) {
        for (const auto &[key, box] : options) {
            if (entry.key == key && entry.value == u"y") {
                box->setChecked(true);
                setTag(box, {});
            }
        }
        for (const auto &[key, location] : bookmarkLocations(*this)) {
            if (entry.key == key) {
                location->setText(entry.value);
                setTag(location, entry.value);
            }
        }
    }
    // The click handlers that checking the boxes ran leave no trace.
    cmdApply->setEnabled(false);
    ApplyDnsServers(lastValue(settings.entries, u"DnsServers"));
    ApplyLookupsInFlight(lastValue(settings.entries, u"LookupsInFlight"));
}

// How many names a verify or bookmark pass asks for at once. More hides more
// of the line's round trips; 1 asks for one name after the other.
void frmMain::ApplyLookupsInFlight(const QString &value)
{
    if (value.isEmpty())
        return;
    constexpr int most = 4096;
    bool ok = false;
    const int count = value.toInt(&ok);
    if (ok && count >= 1 && count <= most) {
        m_lookupsInFlight = count;
        return;
    }
    m_services.prompter->error(this,
                               QStringLiteral("The LookupsInFlight setting was not used: \"%1\" is not a "
                                              "number from 1 to %2. Kestrix asks for %3 names at once.")
                                   .arg(value)
                                   .arg(most)
                                   .arg(m_lookupsInFlight));
}

// The name servers of the settings file replace the system's. They are set
// before any look-up starts, as the resolver cannot change them later.
void frmMain::ApplyDnsServers(const QString &servers)
{
    if (servers.isEmpty())
        return;
    QString error;
    if (!m_resolver->setServers(servers, &error))
        m_services.prompter->error(this, QStringLiteral("The DnsServers setting was not used: %1. "
                                                        "The system's name servers answer instead.")
                                             .arg(error));
}

bool frmMain::backgroundMode() const
{
    return chkBackground->isChecked();
}

void frmMain::markChanged(QCheckBox *box)
{
    setTag(box, kChanged);
    cmdApply->setEnabled(true);
}

void frmMain::chkTop_Click()
{
    markChanged(chkTop);
}

void frmMain::chkBackground_Click()
{
    markChanged(chkBackground);
}

void frmMain::chkShortcut_Click()
{
    markChanged(chkShortcut);
}

void frmMain::chkStartup_Click()
{
    markChanged(chkStartup);
}

// Carries out the marked boxes and writes them; background mode is written
// every time. A launcher that cannot be made or removed is passed over: the
// box and the file say what the user asked for.
void frmMain::cmdApply_Click()
{
    WaitCursor wait;
    SettingsWriter settings(m_programDir);
    const QString target = QCoreApplication::applicationFilePath();

    if (tagOf(chkTop) == kChanged) {
        SetAlwaysOnTop(this, chkTop->isChecked());
        settings.writeOption(QStringLiteral("AlwaysOnTop"), chkTop->isChecked());
        setTag(chkTop, {});
    }

    settings.writeOption(QStringLiteral("BackgroundMode"), chkBackground->isChecked());
    setTag(chkBackground, {});

    if (tagOf(chkShortcut) == kChanged) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        settings.writeOption(QStringLiteral("Shortcut"), chkShortcut->isChecked());
        if (!chkShortcut->isChecked()) {
            deleteShellLink(desktop, kLauncherName);
        } else if (!QFileInfo(desktop).isDir()) {
            // The desktop is the folder the user's settings name; a user
            // without one is not given a folder they never asked for.
            m_services.prompter->error(
                this, QStringLiteral("There is no desktop folder %1: no shortcut was made.").arg(desktop));
        } else if (fCreateShellLink(desktop, kLauncherName, target, m_programDir) &&
                   desktopAsksForTrust(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
            markTrusted(*m_services.shell, shellLinkPath(desktop, kLauncherName));
        }
        setTag(chkShortcut, {});
    }

    if (tagOf(chkStartup) == kChanged) {
        const QString startup = GetRegString(*m_registry, RegRoot::CurrentUser,
                                             QString::fromUtf16(kShellFoldersKey), QStringLiteral("Startup"));
        settings.writeOption(QStringLiteral("Startup"), chkStartup->isChecked());
        // Without a Startup folder there is no launcher to make or remove.
        if (chkStartup->isChecked())
            fCreateShellLink(startup, kLauncherName, target, m_programDir);
        else
            deleteShellLink(startup, kLauncherName);
        setTag(chkStartup, {});
    }

    if (!settings.failure())
        reportSettingsNotSaved(settings.path(), settings.failure().reason);
}

// At exit, a bookmark location is written only when it was changed.
void frmMain::WriteBookmarkLocations()
{
    SettingsWriter settings(m_programDir);
    for (const auto &[key, location] : bookmarkLocations(*this)) {
        if (location->text() != tagOf(location))
            settings.write(QStringLiteral("Bookmarks"), key, location->text());
    }
    if (!settings.failure())
        reportSettingsNotSaved(settings.path(), settings.failure().reason);
}

void frmMain::reportSettingsNotSaved(const QString &path, const QString &reason)
{
    m_services.prompter->error(this,
                               QStringLiteral("The settings could not be saved to %1: %2").arg(path, reason));
}

} // namespace kestrix

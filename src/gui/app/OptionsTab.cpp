#include "gui/app/OptionsTab.h"

#include "base/platform/IniFile.h"
#include "base/platform/Launcher.h"
#include "base/platform/Prompter.h"
#include "base/platform/Registry.h"
#include "base/platform/SettingsWriter.h"
#include "gui/app/CommandHost.h"
#include "gui/platform/WindowSystem.h"
#include "gui/widgets/Layout.h"
#include "gui/widgets/WindowHelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace kestrix {

namespace {

const QString kChanged = QStringLiteral("changed");
const QString kLauncherName = QStringLiteral("Kestrix");

} // namespace

OptionsTab::OptionsTab(CommandHost &host) : m_host(host)
{
    setObjectName(QStringLiteral("tabOptions"));
}

void OptionsTab::setupUi(const Placer &tab)
{
    const Placer top{tab.tw};
    Frame2 = tab.at(named(new QGroupBox(this), "Frame2"), 120, 480, 3492, 2652);
    chkTop = top.at(named(new QCheckBox(QStringLiteral("Always &visible"), Frame2), "chkTop",
                          QStringLiteral("Enables property \"Always on top\"")),
                    120, 360, 1335, 255);
    chkBackground =
        top.at(named(new QCheckBox(QStringLiteral("&Finding addresses in background mode"), Frame2),
                     "chkBackground", QStringLiteral("Finds addresses in minimized state")),
               120, 940, 3255, 255);
    chkShortcut = top.at(named(new QCheckBox(QStringLiteral("Add Shortcut to the &Desktop"), Frame2),
                               "chkShortcut", QStringLiteral("Creates a Shortcut of Kestrix in the Desktop")),
                         120, 1520, 2652, 255);
    chkStartup =
        top.at(named(new QCheckBox(QStringLiteral("Starts automatically with &Linux"), Frame2), "chkStartup",
                     QStringLiteral("Adds a Shortcut of Kestrix in the StartUp folder")),
               120, 2100, 3012, 252);
    cmdApply =
        tab.at(button(this, "cmdApply", QStringLiteral("A&pply"), QStringLiteral("Enables options selected")),
               3720, 600, 1095, 375);
    cmdApply->setEnabled(false);
    cmdApply->setAutoDefault(false);
    // Each of the first two boxes has a line under it, shown only where the
    // desktop cannot do what the box asks; the box still keeps its choice
    // for a desktop that can.
    const auto limitLine = [&](const char *name, int lineTop) {
        QLabel *line = top.at(named(new QLabel(Frame2), name), 360, lineTop, 3015, 240);
        QFont small = line->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        line->setFont(small);
        return line;
    };
    lblTopLimit = limitLine("lblTopLimit", 640);
    lblBackgroundLimit = limitLine("lblBackgroundLimit", 1220);
    showDesktopLimits();
    fitToContents(Frame2);
    connectSignals();
}

void OptionsTab::showDesktopLimits()
{
    const auto say = [](QLabel *line, const QString &text) {
        line->setText(text);
        line->setVisible(!text.isEmpty());
        line->adjustSize();
    };
    say(lblTopLimit, WindowSystem::keepsWindowsAbove()
                         ? QString()
                         : QStringLiteral("Wayland keeps no window above the others."));
    QString background;
    if (!m_host.hasTray()) {
        background = WindowSystem::minimisesForThePrograms()
                         ? QStringLiteral("No tray here: the window goes to the task bar.")
                         : QStringLiteral("No tray here: the window stays on screen.");
    }
    say(lblBackgroundLimit, background);
}

void OptionsTab::showEvent(QShowEvent *event)
{
    // A tray can come late at log-in, or go with its panel: looked at again
    // each time the tab is shown.
    showDesktopLimits();
    QWidget::showEvent(event);
}

void OptionsTab::connectSignals()
{
    // A box's handler runs also when start-up sets its value.
    connect(chkTop, &QCheckBox::toggled, this, &OptionsTab::chkTop_Click);
    connect(chkBackground, &QCheckBox::toggled, this, &OptionsTab::chkBackground_Click);
    connect(chkShortcut, &QCheckBox::toggled, this, &OptionsTab::chkShortcut_Click);
    connect(chkStartup, &QCheckBox::toggled, this, &OptionsTab::chkStartup_Click);
    connect(cmdApply, &QPushButton::clicked, this, &OptionsTab::cmdApply_Click);
}

void OptionsTab::LoadSettings(const QList<IniEntry> &settings, const QString &programDir, Registry &registry,
                              Shell &shell)
{
    m_programDir = programDir;
    m_registry = &registry;
    m_shell = &shell;
    const std::pair<QString, QCheckBox *> options[] = {{QStringLiteral("AlwaysOnTop"), chkTop},
                                                       {QStringLiteral("BackgroundMode"), chkBackground},
                                                       {QStringLiteral("Shortcut"), chkShortcut},
                                                       {QStringLiteral("Startup"), chkStartup}};
    // Only the keys count, exactly as written; the sections are not looked at.
    for (const IniEntry &entry : settings) {
        for (const auto &[key, box] : options) {
            if (entry.key == key && entry.value == u"y") {
                box->setChecked(true);
                setTag(box, {});
            }
        }
    }
    // The click handlers that checking the boxes ran leave no trace.
    cmdApply->setEnabled(false);
}

bool OptionsTab::alwaysOnTop() const
{
    return chkTop->isChecked();
}

bool OptionsTab::backgroundMode() const
{
    return chkBackground->isChecked();
}

void OptionsTab::markChanged(QCheckBox *box)
{
    setTag(box, kChanged);
    cmdApply->setEnabled(true);
}

void OptionsTab::chkTop_Click()
{
    markChanged(chkTop);
}

void OptionsTab::chkBackground_Click()
{
    markChanged(chkBackground);
}

void OptionsTab::chkShortcut_Click()
{
    markChanged(chkShortcut);
}

void OptionsTab::chkStartup_Click()
{
    markChanged(chkStartup);
}

// Carries out the marked boxes and writes them; background mode is written
// every time. A launcher that cannot be made or removed is passed over: the
// box and the file say what the user asked for.
void OptionsTab::cmdApply_Click()
{
    WaitCursor wait;
    SettingsWriter settings(m_programDir);
    const QString target = QCoreApplication::applicationFilePath();

    if (tagOf(chkTop) == kChanged) {
        SetAlwaysOnTop(m_host.mainWindow(), chkTop->isChecked());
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
            m_host.prompter().error(
                m_host.mainWindow(),
                QStringLiteral("There is no desktop folder %1: no shortcut was made.").arg(desktop));
        } else if (fCreateShellLink(desktop, kLauncherName, target, m_programDir) &&
                   desktopAsksForTrust(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
            markTrusted(*m_shell, shellLinkPath(desktop, kLauncherName));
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
        reportSettingsNotSaved(m_host, settings.path(), settings.failure().reason);
}

void reportSettingsNotSaved(CommandHost &host, const QString &path, const QString &reason)
{
    host.prompter().error(host.mainWindow(),
                          QStringLiteral("The settings could not be saved to %1: %2").arg(path, reason));
}

} // namespace kestrix

#pragma once

#include "base/platform/IniFile.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace kestrix {

class CommandHost;
class Registry;
class Shell;
struct Placer;

// The "&Options" tab: the four option boxes with their "changed" marks, and
// Apply, which carries out the marked boxes and writes them to the settings
// file.
class OptionsTab : public QWidget
{
    Q_OBJECT

public:
    explicit OptionsTab(CommandHost &host);

    void setupUi(const Placer &tab);
    // The boxes as the settings file gives them at start-up; `registry` and
    // `shell` make and remove the launchers Apply asks for.
    void LoadSettings(const QList<IniEntry> &settings, const QString &programDir, Registry &registry,
                      Shell &shell);

    bool alwaysOnTop() const;
    bool backgroundMode() const;

public slots:
    void chkTop_Click();
    void chkBackground_Click();
    void chkShortcut_Click();
    void chkStartup_Click();
    void cmdApply_Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectSignals();
    // A line under a box whose wish this desktop cannot grant.
    void showDesktopLimits();
    void markChanged(QCheckBox *box);

    CommandHost &m_host;
    QString m_programDir;
    Registry *m_registry = nullptr;
    Shell *m_shell = nullptr;
    QGroupBox *Frame2 = nullptr;
    QCheckBox *chkTop = nullptr;
    QCheckBox *chkBackground = nullptr;
    QCheckBox *chkShortcut = nullptr;
    QCheckBox *chkStartup = nullptr;
    QPushButton *cmdApply = nullptr;
    QLabel *lblTopLimit = nullptr;
    QLabel *lblBackgroundLimit = nullptr;
};

// The settings could not be written: said in a box.
void reportSettingsNotSaved(CommandHost &host, const QString &path, const QString &reason);

} // namespace kestrix

#pragma once

#include "base/platform/IniFile.h"
#include "gui/app/WindowLock.h"
#include "gui/widgets/WindowHelpers.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <utility>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace kestrix {

class BookmarkPass;
class CommandHost;
class PassProgress;
class SettingsWriter;
struct Placer;

// The "&Bookmarks" tab: the server names of the user's favourites folder and
// bookmark file are collected, looked up, and the ones found are entered
// into the host table. The window is locked from the first scan to the end
// of the pass, since the folder walk lets the window repaint.
class BookmarksTab : public QWidget
{
    Q_OBJECT

public:
    static inline const QString ownerTag = QStringLiteral("called by cmdScanBookmarks");

    explicit BookmarksTab(CommandHost &host);
    ~BookmarksTab() override;

    void setupUi(const Placer &tab);

    // The two locations, as the settings file gives them at start-up; at
    // exit, a location is written only when it was changed.
    void LoadLocations(const QList<IniEntry> &settings);
    void WriteBookmarkLocations(SettingsWriter &settings) const;

    // The two scans add what they find to lstBookmarks.
    void ScanExplorerBookmarks();
    void ScanNetscapeBookmarks();
    // The pass over lstBookmarks. The pipeline keeps its position, so a
    // pass held by Abort goes on where it stopped.
    void CheckBookmarks();

    BookmarkPass &pass();

public slots:
    void cmdExplorer_Click();
    void cmdNetscape_Click();
    void cmdScanBookmarks_Click();

private:
    void connectSignals();
    // The two locations and their keys in section Bookmarks.
    std::array<std::pair<QString, QLineEdit *>, 2> locations() const;
    // After a pass the commands come back as the pass leaves them; when
    // nothing was collected, as they were before.
    void unlock(bool passRan);
    void end(bool stopped);

    CommandHost &m_host;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *txtExplorer = nullptr;
    QToolButton *cmdExplorer = nullptr;
    QGroupBox *Frame4 = nullptr;
    QLineEdit *txtNetscape = nullptr;
    QToolButton *cmdNetscape = nullptr;
    QPushButton *cmdScanBookmarks = nullptr;
    QListWidget *lstBookmarks = nullptr;
    BookmarkPass *m_pass = nullptr; // made on first use, after the resolver
    std::unique_ptr<PassProgress> m_progress;
    std::optional<WindowLock> m_lock;
    std::optional<WaitCursor> m_wait; // from the first scan to the end of the pass
    QString m_unread;                 // "Could not read", the bookmark file's path and why
};

} // namespace kestrix

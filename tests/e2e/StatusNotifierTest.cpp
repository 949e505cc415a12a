// Kestrix's tray icon on a desktop whose panel hosts StatusNotifierItems
// (Xfce's, on X): the icon is an item on the session bus, and its menu is
// what the item exports, which the panel draws itself. Read here from
// outside with gdbus, as the panel reads it, and clicked as the panel clicks.

#include "e2e/Desktop.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The items the panel's watcher lists, each "bus name/object path".
QStringList registeredItems(const Desktop &desktop)
{
    const QString reply = desktop.callBus(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                          QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                          {kWatcher, QStringLiteral("RegisteredStatusNotifierItems")});
    QStringList items;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (const QRegularExpressionMatch &item : quoted.globalMatch(reply))
        items.append(item.captured(1));
    return items;
}

struct MenuItem
{
    int id = 0;
    // As a reader of the test wants it: the label, "(disabled)" after it
    // for an item that cannot be chosen, "--" for a separator.
    QString shown;
};

// The items of a com.canonical.dbusmenu layout as gdbus prints it, each
// `<(id, {properties}, @av [children])>`; properties left out have the
// protocol's defaults (enabled, a standard item).
QList<MenuItem> menuItems(const QString &layout)
{
    static const QRegularExpression item(QStringLiteral(R"(<\((\d+), \{([^}]*)\}, )"));
    static const QRegularExpression label(QStringLiteral(R"('label': <'([^']*)'>)"));
    QList<MenuItem> items;
    for (const QRegularExpressionMatch &match : item.globalMatch(layout)) {
        const QString properties = match.captured(2);
        MenuItem menuItem{match.captured(1).toInt(), {}};
        if (properties.contains(QStringLiteral("'type': <'separator'>"))) {
            menuItem.shown = QStringLiteral("--");
        } else {
            menuItem.shown = label.match(properties).captured(1);
            if (properties.contains(QStringLiteral("'enabled': <false>")))
                menuItem.shown += QStringLiteral(" (disabled)");
        }
        items.append(menuItem);
    }
    return items;
}

TEST(StatusNotifierTray, TheMenuIsExportedOverTheBusAndItsExitEndsTheProgram)
{
    Desktop desktop(Tray::XfcePanel);
    ASSERT_TRUE(desktop.isReady()) << desktop.error().toStdString();

    // A program directory as installed, and a stock Debian hosts file.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char *name : {"program", "system", "home", "runtime"})
        ASSERT_TRUE(dir.mkdir(QLatin1String(name)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir demo(QStringLiteral(KESTRIX_DEMO_DIR));
    for (const char *name : {"Kestrix.ini", "hosts", "kestrix.hlp"}) {
        const QString copy = dir.filePath(QStringLiteral("program/") + QLatin1String(name));
        ASSERT_TRUE(QFile::copy(demo.filePath(QLatin1String(name)), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    writeFile(dir.filePath(QStringLiteral("system/hosts")),
              readFile(demo.filePath(QStringLiteral("system/hosts"))));

    // On the desktop's display and session bus: Qt finds the panel's watcher
    // there and makes its tray icon a StatusNotifierItem.
    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("windir"), dir.filePath(QStringLiteral("system")));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt's D-Bus tray keeps its bus objects to the end, which LeakSanitizer
    // takes for leaks; Kestrix's own are looked for by the journeys, which
    // run without a session bus.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + ":detect_leaks=0");
    QProcess kestrix;
    kestrix.setProcessEnvironment(env);
    kestrix.setWorkingDirectory(dir.filePath(QStringLiteral("program")));
    kestrix.setProcessChannelMode(QProcess::ForwardedChannels);
    kestrix.start(QStringLiteral(KESTRIX_PROGRAM), {});
    ASSERT_TRUE(kestrix.waitForStarted(5000));
    const auto cleanup = qScopeGuard([&kestrix] {
        if (kestrix.state() != QProcess::NotRunning) {
            kestrix.kill();
            kestrix.waitForFinished();
        }
    });

    QString main;
    ASSERT_TRUE(waitFor([&] {
        for (const XWindow &w : desktop.windowsOf(kestrix.processId())) {
            if (w.isNormal() && w.title == u"Kestrix" && w.viewable)
                main = w.id;
        }
        return !main.isEmpty();
    }));
    EXPECT_EQ(registeredItems(desktop), QStringList{}) << "an item before the first minimise";

    desktop.minimise(main);
    QStringList items;
    ASSERT_TRUE(waitFor([&] {
        items = registeredItems(desktop);
        return !items.isEmpty();
    })) << "no item was registered with the watcher";
    ASSERT_EQ(items.size(), 1) << items.join(u' ').toStdString();
    // The watcher names an item by its owner's unique bus name and its path.
    const qsizetype slash = items.first().indexOf(u'/');
    ASSERT_GT(slash, 0) << items.first().toStdString();
    const QString service = items.first().left(slash);
    const QString object = items.first().mid(slash);

    const QString menuReply =
        desktop.callBus(service, object, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    static const QRegularExpression objectPath(QStringLiteral("objectpath '([^']*)'"));
    const QString menu = objectPath.match(menuReply).captured(1);
    ASSERT_TRUE(menu.startsWith(u'/')) << "no menu path in " << menuReply.toStdString();
    ASSERT_NE(menu, QStringLiteral("/NO_DBUSMENU")) << "the item exports no menu";

    // The whole tree under the root item, every property.
    const QString layout =
        desktop.callBus(service, menu, QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                        {QStringLiteral("0"), QStringLiteral("int32 -1"), QStringLiteral("@as []")});
    const QList<MenuItem> menuShown = menuItems(layout);
    QStringList shown;
    for (const MenuItem &item : menuShown)
        shown.append(item.shown);
    // Mnemonics come as dbusmenu writes them, with "_"; nothing has been
    // looked up yet, so there is nothing to save or report.
    EXPECT_EQ(shown, QStringList({QStringLiteral("_Open"), QStringLiteral("--"),
                                  QStringLiteral("_Save (disabled)"), QStringLiteral("_Report... (disabled)"),
                                  QStringLiteral("--"), QStringLiteral("_About..."), QStringLiteral("_Help"),
                                  QStringLiteral("--"), QStringLiteral("_Exit")}))
        << layout.toStdString();

    // The panel draws the icon once it has read the item's pixmaps: the
    // panel, the screen's bottom 30 rows, is then more than its flat background.
    const auto coloursInPanel = [&desktop] {
        return desktop
            .run(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                  QStringLiteral("1024x24+0+741"), QStringLiteral("-format"), QStringLiteral("%k"),
                  QStringLiteral("info:-")})
            .toInt();
    };
    EXPECT_TRUE(waitFor([&] { return coloursInPanel() > 16; })) << "no icon drawn in the panel";
    QDir().mkpath(QStringLiteral(KESTRIX_E2E_SHOTS));
    desktop.screenshot(QStringLiteral(KESTRIX_E2E_SHOTS "/xfce-panel-tray.png"));

    const auto exit = std::find_if(menuShown.begin(), menuShown.end(),
                                   [](const MenuItem &item) { return item.shown == u"_Exit"; });
    ASSERT_NE(exit, menuShown.end());
    desktop.callBus(service, menu, QStringLiteral("com.canonical.dbusmenu.Event"),
                    {QString::number(exit->id), QStringLiteral("clicked"), QStringLiteral("<int32 0>"),
                     QStringLiteral("uint32 0")});
    EXPECT_TRUE(kestrix.waitForFinished(30000)) << "Exit clicked through the bus did not end the program";
    EXPECT_EQ(kestrix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kestrix.exitCode(), 0);
}

} // namespace
} // namespace kestrix::test

/*
 * Finds the browser profile folders that hold a bookmark store under a user's home and
 * configuration folders. Two tables of candidate places, one for Firefox installs and one for the
 * Chromium family, are turned into paths by placePath. firefoxProfiles reads each place's
 * profiles.ini, and chromiumProfiles lists each place's Default and Profile folders.
 * FindBrowserProfiles keeps each profile whose store file exists, once per resolved folder, in
 * table order.
 */
#include "base/bookmarks/BrowserProfiles.h"

#include "base/platform/SafeFile.h"
#include "base/platform/TextLines.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kestrix {

namespace {

// A browser's label paired with one folder where its profiles may sit.
struct Place
{
    const char *browser;
    const char *folder; // under home ("~/") or under the configuration folder
};

// Places where a Firefox profiles.ini may sit; the entry without "~/" is the one under the
// configuration folder.
constexpr Place firefoxPlaces[] = {
    {"Firefox", "~/.mozilla/firefox"},
    {"Firefox", "mozilla/firefox"},
    {"Firefox (Snap)", "~/snap/firefox/common/.mozilla/firefox"},
    {"Firefox (Flatpak)", "~/.var/app/org.mozilla.firefox/.mozilla/firefox"},
};

// Chromium-family user data folders; every one that exists is searched, so several browsers can
// give profiles in one call.
constexpr Place chromiumPlaces[] = {
    {"Chromium", "chromium"},
    {"Google Chrome", "google-chrome"},
    {"Brave", "BraveSoftware/Brave-Browser"},
    {"Vivaldi", "vivaldi"},
    {"Microsoft Edge", "microsoft-edge"},
    {"Chromium (Snap)", "~/snap/chromium/common/chromium"},
    {"Chromium (Flatpak)", "~/.var/app/org.chromium.Chromium/config/chromium"},
    {"Google Chrome (Flatpak)", "~/.var/app/com.google.Chrome/config/google-chrome"},
    {"Brave (Flatpak)", "~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
    {"Vivaldi (Flatpak)", "~/.var/app/com.vivaldi.Vivaldi/config/vivaldi"},
    {"Microsoft Edge (Flatpak)", "~/.var/app/com.microsoft.Edge/config/microsoft-edge"},
};

// With home "/home/u", "~/.mozilla/firefox" gives "/home/u/.mozilla/firefox"; with configHome
// "/home/u/.config", "chromium" gives "/home/u/.config/chromium".
QString placePath(const Place &place, const QString &home, const QString &configHome)
{
    const QString folder = QString::fromLatin1(place.folder);
    if (folder.startsWith(u"~/"))
        return home + folder.sliced(1);
    return configHome + u'/' + folder;
}

// The profile folders profiles.ini lists: each section's Path, under the
// folder of profiles.ini unless its IsRelative is 0.
QStringList firefoxProfiles(const QString &base)
{
    QByteArray ini;
    if (!readWholeFile(base + QStringLiteral("/profiles.ini"), &ini))
        return {};
    QStringList folders;
    QString path;
    bool relative = true;
    // Runs at each section header and once after the last line, so the final section's Path is
    // kept; the reset keeps one section's IsRelative from carrying into the next.
    const auto endSection = [&] {
        if (!path.isEmpty())
            folders << (relative ? base + u'/' + path : path);
        path.clear();
        relative = true;
    };
    LineReader reader(ini);
    QByteArrayView line;
    while (reader.next(line)) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(u'[')) {
            endSection();
        } else if (text.startsWith(QLatin1String("Path="))) {
            // 5 and 11 are the lengths of "Path=" and "IsRelative=". Any IsRelative other than "0"
            // counts as relative, so "Path=ab.default" under base B gives "B/ab.default".
            path = text.sliced(5);
        } else if (text.startsWith(QLatin1String("IsRelative="))) {
            relative = text.sliced(11) != u"0";
        }
    }
    endSection();
    return folders;
}

// A Chromium user data folder's profiles: "Default" and "Profile N".
QStringList chromiumProfiles(const QString &base)
{
    QStringList folders;
    const QDir dir(base);
    // Only folders match, and a base that does not exist lists nothing.
    for (const QString &name : dir.entryList({QStringLiteral("Default"), QStringLiteral("Profile *")},
                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders << dir.filePath(name);
    return folders;
}

} // namespace

QList<BrowserProfile> FindBrowserProfiles(const QString &home, const QString &configHome)
{
    QList<BrowserProfile> found;
    QSet<QString> seen;
    const auto add = [&](const char *browser, const QString &folder, const QString &storeName) {
        const QFileInfo store(folder + u'/' + storeName);
        // A profile counts only when its store file is there.
        if (!store.isFile())
            return;
        // Repeats are found by the resolved path, so a folder reached twice through a link keeps
        // the entry of the place that comes first in the tables; the recorded paths are the
        // absolute, unresolved ones.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (seen.contains(canonical))
            return;
        seen.insert(canonical);
        found.append({QString::fromLatin1(browser), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()),
                      QDir::cleanPath(store.absoluteFilePath())});
    };
    for (const Place &place : firefoxPlaces) {
        for (const QString &folder : firefoxProfiles(placePath(place, home, configHome)))
            add(place.browser, folder, QStringLiteral("places.sqlite"));
    }
    for (const Place &place : chromiumPlaces) {
        for (const QString &folder : chromiumProfiles(placePath(place, home, configHome)))
            add(place.browser, folder, QStringLiteral("Bookmarks"));
    }
    return found;
}

} // namespace kestrix

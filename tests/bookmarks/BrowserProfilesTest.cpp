/*
 * Builds a throwaway home folder, fills it with the profile files that Firefox and Chromium-family
 * browsers keep, and checks which bookmark stores FindBrowserProfiles reports. The FakeHome
 * fixture gives each test its own empty home, plus a second folder for a profile kept outside it.
 * Its helpers turn paths relative to that home into full ones. Each expected entry is the
 * browser's label and the store's path relative to the home, so a comparison checks the order as
 * well as the set.
 */
#include "base/bookmarks/BrowserProfiles.h"

#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::writeFile;

// A home folder with the four places Firefox keeps profiles in and two
// Chromium-family browsers, one of them installed with Flatpak.
class FakeHome : public ::testing::Test
{
protected:
    QString at(const QString &relative) const { return home.filePath(relative); }

    // A failed ASSERT here returns only from this helper, so the calling test goes on after it.
    void file(const QString &relative, const QByteArray &content = "x")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at(relative)).path()));
        writeFile(at(relative), content);
    }

    QTemporaryDir home;
    // Holds the profile that profiles.ini names by an absolute Path with IsRelative=0.
    QTemporaryDir elsewhere;
};

TEST_F(FakeHome, FindsEveryProfileThatHoldsAStore)
{
    // The config folder is passed apart from the home, so the XDG and Chromium places are looked
    // for under it.
    const QString config = at(".config");
    // Classic: two profiles, one named absolutely, one without a database yet.
    file(".mozilla/firefox/profiles.ini", "[General]\nStartWithLastProfile=1\n\n"
                                          "[Profile1]\nName=work\nIsRelative=1\nPath=ab12.work\n\n"
                                          "[Profile0]\nName=default\nIsRelative=0\nPath=" +
                                              elsewhere.path().toUtf8() +
                                              "/cd34.default\nDefault=1\n\n"
                                              "[Profile2]\nName=new\nIsRelative=1\nPath=ef56.new\n\n"
                                              "[Install4F96D1932A9F858E]\nDefault=ab12.work\nLocked=1\n");
    file(".mozilla/firefox/ab12.work/places.sqlite");
    ASSERT_TRUE(QDir().mkpath(at(".mozilla/firefox/ef56.new")));
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath("cd34.default")));
    writeFile(elsewhere.filePath("cd34.default/places.sqlite"), "x");
    // The newer XDG place, in CR LF; Snap; Flatpak.
    file(".config/mozilla/firefox/profiles.ini", "[Profile0]\r\nName=xdg\r\nPath=Profiles/gh78.xdg\r\n");
    file(".config/mozilla/firefox/Profiles/gh78.xdg/places.sqlite");
    file("snap/firefox/common/.mozilla/firefox/profiles.ini", "[Profile0]\nPath=ij90.snap\n");
    file("snap/firefox/common/.mozilla/firefox/ij90.snap/places.sqlite");
    file(".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini", "[Profile0]\nPath=kl12.flat\n");
    file(".var/app/org.mozilla.firefox/.mozilla/firefox/kl12.flat/places.sqlite");
    // Chromium with two profiles and a folder that is none; Brave from Flatpak.
    file(".config/chromium/Default/Bookmarks", "{}");
    file(".config/chromium/Profile 1/Bookmarks", "{}");
    // This folder holds Bookmarks but is missing from the expected list, as is Profile 2, which
    // holds only Preferences.
    file(".config/chromium/System Profile/Bookmarks", "{}");
    file(".config/chromium/Profile 2/Preferences", "{}");
    file(".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{}");
    // The same Chromium folder again through a link.
    ASSERT_TRUE(QDir().mkpath(at(".config/google-chrome")));
    // The expected list has no entry under google-chrome, so the linked Default folder yields
    // nothing more.
    ASSERT_TRUE(QFile::link(at(".config/chromium/Default"), at(".config/google-chrome/Default")));

    QStringList found;
    for (const BrowserProfile &p : FindBrowserProfiles(home.path(), config))
        found << p.browser + ": " + QDir(home.path()).relativeFilePath(p.store);
    // Computed the same way as the found entries, so both sides compare as equal strings.
    const QString away = QDir(home.path()).relativeFilePath(elsewhere.filePath("cd34.default/places.sqlite"));
    // Profile1 comes before Profile0, in the order the ini lists them, not by section number. The
    // Install section adds nothing.
    EXPECT_EQ(found,
              (QStringList{
                  "Firefox: .mozilla/firefox/ab12.work/places.sqlite",
                  "Firefox: " + away,
                  "Firefox: .config/mozilla/firefox/Profiles/gh78.xdg/places.sqlite",
                  "Firefox (Snap): snap/firefox/common/.mozilla/firefox/ij90.snap/places.sqlite",
                  "Firefox (Flatpak): .var/app/org.mozilla.firefox/.mozilla/firefox/kl12.flat/places.sqlite",
                  "Chromium: .config/chromium/Default/Bookmarks",
                  "Chromium: .config/chromium/Profile 1/Bookmarks",
                  "Brave (Flatpak): "
                  ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks",
              }));
}

TEST_F(FakeHome, AnEmptyHomeHasNone)
{
    EXPECT_TRUE(FindBrowserProfiles(home.path(), at(".config")).isEmpty());
    // A profile whose Path is empty still gives no store.
    file(".mozilla/firefox/profiles.ini", "[Profile0]\nPath=\n");
    EXPECT_TRUE(FindBrowserProfiles(home.path(), at(".config")).isEmpty());
}

} // namespace
} // namespace kestrix

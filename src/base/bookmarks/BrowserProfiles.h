#pragma once

#include <QList>
#include <QString>

namespace kestrix {

// A browser profile folder that holds a bookmark store.
struct BrowserProfile
{
    QString browser; // "Firefox", "Chromium", "Brave", ... with " (Flatpak)" or " (Snap)"
    QString folder;  // the profile folder, absolute
    QString store;   // the store in it: places.sqlite or Bookmarks
};

// The profiles of the user's browsers, in the places Linux installs keep
// them under `home` and `configHome` (XDG_CONFIG_HOME, or ~/.config):
// Firefox's in the folders its profiles.ini lists (the classic ~/.mozilla,
// the XDG one, Snap and Flatpak), each holding places.sqlite; Chromium's
// family's ("Default", "Profile N"), each holding Bookmarks. A folder found
// twice (through a link) is given once.
QList<BrowserProfile> FindBrowserProfiles(const QString &home, const QString &configHome);

} // namespace kestrix

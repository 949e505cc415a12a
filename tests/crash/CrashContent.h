#pragma once

#include <QByteArray>
#include <QString>

// The files the save loop writes over and over, and every whole version of
// them that may be found after it is killed. The saving child and the test
// that kills it both take them from here.
namespace kestrix::crash {

// A million "address name" lines, names sorted as the host table sorts them,
// so the table writes back exactly this text. Versions 0 and 1 differ in
// every line's address.
QByteArray hostsText(int version);
// The small hosts file a directory holds before the first save.
QByteArray initialHosts();

// The settings file: a few hundred lines, one of which the loop rewrites.
inline const QString kSettingsFile = QStringLiteral("Kestrix.ini");
inline const QString kSettingsSection = QStringLiteral("Options");
inline const QString kSettingsKey = QStringLiteral("Placement");
// The two values the loop writes in turn; of different lengths, so that the
// bytes after the line move with each write.
QString settingsValue(int version);
QByteArray initialSettings();
// The settings file once the key holds settingsValue(version).
QByteArray settingsText(int version);

} // namespace kestrix::crash

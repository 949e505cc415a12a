#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kestrix {

// The change from `before` to `after` as a unified diff, both sides labelled
// `label`, with `context` lines around each change, as `diff -u` shows it.
// Lines are matched as a save matches them (HostsEdit::matchLines), so a
// large file with a few changes costs time linear in its size. Empty when
// the two are the same.
QByteArray UnifiedDiff(QByteArrayView before, QByteArrayView after, QByteArrayView label, int context = 3);

} // namespace kestrix

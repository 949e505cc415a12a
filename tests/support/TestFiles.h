#pragma once

#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>

namespace kestrix::test {

// Writes bytes to a file, creating or truncating it; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
// The whole file, or a null QByteArray when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace kestrix::test

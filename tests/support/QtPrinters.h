/*
 * Lets googletest print Qt values readably: strings and byte arrays in quotes, and string lists
 * bracketed and comma-joined.
 */
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

// QRect(10, 20, 300, 200) prints as "300x200 at 10,20".
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.width() << 'x' << r.height() << " at " << r.x() << ',' << r.y();
}

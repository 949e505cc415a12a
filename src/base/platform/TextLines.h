#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrix {

// Reads text lines out of a buffer. A line ends at LF, CR LF or a lone CR, so
// files written on any platform read the same; a line of any length is read
// whole. The last line counts even without a line end.
class LineReader
{
public:
    explicit LineReader(QByteArrayView data) : m_data(data) {}

    // The next line without its line end; false at the end of the buffer.
    bool next(QByteArrayView &line);

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_lf = -1; // the next LF at or after m_pos, or the buffer's size when there is none
};

// Reads lines as the system's resolver reads the hosts file: only LF ends a
// line, and a CR stays in the line it is in. The last line counts even
// without a line end.
class LfLineReader
{
public:
    explicit LfLineReader(QByteArrayView data) : m_data(data) {}

    // The next line without its LF; false at the end of the buffer.
    bool next(QByteArrayView &line);

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// Writers end every line with LF, this platform's line end.
inline void appendLine(QByteArray &out, QByteArrayView line)
{
    out.append(line);
    out.append('\n');
}

// Text in files is in the locale's code page (UTF-8 on any current system).
inline QString fromFileText(QByteArrayView bytes)
{
    return QString::fromLocal8Bit(bytes);
}
inline QByteArray toFileText(const QString &text)
{
    return text.toLocal8Bit();
}

} // namespace kestrix

#include "base/platform/TextLines.h"

#include <cstring>

namespace kestrix {

bool LineReader::next(QByteArrayView &line)
{
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        return false;
    const char *begin = m_data.data() + m_pos;
    const qsizetype rest = size - m_pos;
    // memchr for LF is the fast path; a CR before it (CR LF or a lone CR) ends
    // the line earlier. The LF found is kept for the lines that end in a CR
    // before it: searching afresh for each would read a file of lone CRs once
    // per line.
    if (m_lf < m_pos) {
        const void *lf = std::memchr(begin, '\n', size_t(rest));
        m_lf = lf ? static_cast<const char *>(lf) - m_data.data() : size;
    }
    const qsizetype lfAt = m_lf - m_pos;
    const void *cr = std::memchr(begin, '\r', size_t(lfAt));
    if (cr) {
        const qsizetype crAt = static_cast<const char *>(cr) - begin;
        line = QByteArrayView(begin, crAt);
        m_pos += crAt + 1;
        if (m_pos < size && m_data[m_pos] == '\n')
            ++m_pos;
        return true;
    }
    line = QByteArrayView(begin, lfAt);
    m_pos = m_lf + 1;
    return true;
}

bool LfLineReader::next(QByteArrayView &line)
{
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        return false;
    const char *begin = m_data.data() + m_pos;
    const void *lf = std::memchr(begin, '\n', size_t(size - m_pos));
    const qsizetype length = lf ? static_cast<const char *>(lf) - begin : size - m_pos;
    line = QByteArrayView(begin, length);
    m_pos += length + 1;
    return true;
}

} // namespace kestrix

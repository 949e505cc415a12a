#include "platform/TextLines.h"

#include <cstring>

namespace kestrix {

bool LineReader::next(QByteArrayView &line)
{
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        return false;
    const char *begin = m_data.data() + m_pos;
    const qsizetype rest = size - m_pos;
    // memchr for LF is the fast path; a CR before it (CR LF or a lone CR) ends the line earlier.
    const void *lf = std::memchr(begin, '\n', size_t(rest));
    const qsizetype lfAt = lf ? static_cast<const char *>(lf) - begin : rest;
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
    m_pos += lfAt + (lf ? 1 : 0);
    return true;
}

} // namespace kestrix

#include "base/resolve/ServerName.h"

#include <QUrl>
#include <algorithm>

namespace kestrix {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The length of a leading "scheme://", or 0.
qsizetype schemeLength(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!schemeChar)
            break;
        ++i;
    }
    return i > 0 && text.sliced(i).startsWith(u"://") ? i + 3 : 0;
}

} // namespace

QString ServerNameOf(const QString &line)
{
    QStringView name = trimBlanks(line);
    name = name.sliced(schemeLength(name));
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'/' || name[i] == u'?' || name[i] == u'#') {
            name.truncate(i);
            break;
        }
    }
    if (const qsizetype at = name.lastIndexOf(u'@'); at >= 0)
        name = name.sliced(at + 1);
    name = trimBlanks(name);
    if (name.startsWith(u'[')) {
        // A URL's IPv6 address: "[2001:db8::1]:8080". The brackets' content
        // is cut as a bare name would be (brackets and blanks at its front
        // go, one colon is a port), so that a name cut out once is cut to
        // itself again.
        while (!name.isEmpty() && (name.front() == u'[' || isBlank(name.front())))
            name = name.sliced(1);
        if (const qsizetype close = name.indexOf(u']'); close >= 0)
            name.truncate(close);
    }
    // One colon is a port; more make an IPv6 address, which has no port
    // without brackets.
    if (name.count(u':') == 1)
        name.truncate(name.indexOf(u':'));
    // "example.org." is the fully qualified form of "example.org", the same
    // server; the hosts file holds names without the dot. Dots in a row at
    // the end all go, and blanks with them, so that the name is cut to
    // itself again.
    while (!name.isEmpty() && (name.back() == u'.' || isBlank(name.back())))
        name.chop(1);
    name = trimBlanks(name);
    // DNS and the hosts file know an international name only in its ASCII
    // form: "bücher.example" is "xn--bcher-kva.example".
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        const QByteArray ace = QUrl::toAce(name.toString());
        if (!ace.isEmpty())
            return QString::fromLatin1(ace);
    }
    return name.toString();
}

} // namespace kestrix

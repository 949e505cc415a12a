#include "base/platform/IniFile.h"

#include "base/platform/FileLookup.h"
#include "base/platform/TextLines.h"

#include <cerrno>
#include <optional>

namespace kestrix {

namespace {

const QString kSettingsFile = QStringLiteral("Kestrix.ini");

// A line of the file as it stands on disk: its text and its own line end
// (LF, CR LF, a lone CR, or none on an unterminated last line), so that a
// line the writer does not touch goes back byte for byte.
struct RawLine
{
    QByteArray text;
    QByteArray end;
};

QList<RawLine> splitKeepingEnds(const QByteArray &data)
{
    QList<RawLine> lines;
    LineReader reader(data);
    QByteArrayView line;
    while (reader.next(line)) {
        const qsizetype endStart = line.data() - data.constData() + line.size();
        const auto at = [&data](qsizetype i, char c) { return i < data.size() && data[i] == c; };
        qsizetype endSize = 0;
        if (at(endStart, '\r'))
            endSize = at(endStart + 1, '\n') ? 2 : 1;
        else if (at(endStart, '\n'))
            endSize = 1;
        lines.append({line.toByteArray(), data.mid(endStart, endSize)});
    }
    return lines;
}

// The name of a section line "[name]", blanks round it ignored; nothing for
// any other line.
std::optional<QString> sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

bool isKeyLine(const QString &line, const QString &key)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

// A line as the reader takes it: the text before its first "=" is the key,
// the rest the value; a line without "=" is no entry.
std::optional<IniEntry> entryOf(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return IniEntry{fromFileText(line.first(equals)), fromFileText(line.sliced(equals + 1))};
}

bool breaksTheLine(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

} // namespace

IniContent readIniEntries(const QString &path)
{
    IniContent content;
    content.path = path;
    if (path.isEmpty())
        return content;
    QByteArray data;
    content.read = readWholeFile(path, &data);
    if (!content.read && content.read.errorCode == ENOENT) {
        content.path.clear();
        content.read = FileResult::success();
    }
    if (!content.read)
        return content;
    content.entries = parseIniEntries(data);
    return content;
}

QList<IniEntry> parseIniEntries(QByteArrayView data)
{
    QList<IniEntry> entries;
    LineReader reader(data);
    QByteArrayView line;
    while (reader.next(line)) {
        if (auto entry = entryOf(line))
            entries.append(std::move(*entry));
    }
    return entries;
}

IniContent readSettings(const QString &programDir)
{
    return readIniEntries(findFileNoCase(programDir, kSettingsFile));
}

QString lastValue(const QList<IniEntry> &entries, QStringView key)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->key == key)
            return it->value;
    }
    return {};
}

FileResult WriteIniString(const QString &section, const QString &key, const QString &value,
                          const QString &fileName)
{
    if (breaksTheLine(section) || breaksTheLine(key) || breaksTheLine(value))
        return FileResult::failure(EINVAL);

    QByteArray data;
    FileResult read = readWholeFile(fileName, &data);
    if (!read && read.errorCode != ENOENT)
        return read;
    QList<RawLine> lines = splitKeepingEnds(data);
    const RawLine keyLine{toFileText(key + u'=' + value), "\n"};

    // Where the section starts, where its last non-blank line is, and the
    // key's line in it.
    qsizetype header = -1;
    qsizetype last = -1;
    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size() && found < 0; ++i) {
        const QString text = fromFileText(lines[i].text);
        if (const auto name = sectionName(text)) {
            if (header >= 0)
                break;
            if (name->compare(section, Qt::CaseInsensitive) == 0)
                header = last = i;
        } else if (header >= 0) {
            if (isKeyLine(text, key))
                found = i;
            else if (!text.trimmed().isEmpty())
                last = i;
        }
    }

    // A line added after an unterminated last line must not run into it.
    auto terminate = [&lines](qsizetype i) {
        if (i >= 0 && lines[i].end.isEmpty())
            lines[i].end = "\n";
    };
    qsizetype written = found;
    if (found >= 0) {
        lines[found].text = keyLine.text;
    } else if (header >= 0) {
        terminate(last);
        written = last + 1;
        lines.insert(written, keyLine);
    } else {
        terminate(lines.size() - 1);
        lines.append({toFileText(u'[' + section + u']'), "\n"});
        lines.append(keyLine);
        written = lines.size() - 1;
    }

    // The reader takes the last line of exactly this key, whatever its
    // section, so a later copy (the line typed twice, or the key left under
    // another section) would go on overriding the line just written. Those
    // copies take the new value as well, in place: the file keeps its shape
    // and every line of the key the program could read says the same. Deleting
    // them would throw away what the user typed, and writing only into the
    // reader's line would leave the section's own line stale for anyone
    // reading the file by sections. Earlier copies, and later lines that only
    // the writer's case-blind match would take, stay as they were: the reader
    // never prefers them to the written line.
    for (qsizetype i = written + 1; i < lines.size(); ++i) {
        const auto entry = entryOf(lines[i].text);
        if (entry && entry->key == key)
            lines[i].text = keyLine.text;
    }

    QByteArray out;
    out.reserve(data.size() + keyLine.text.size() + section.size() + 8);
    for (const RawLine &line : std::as_const(lines))
        out.append(line.text).append(line.end);
    return writeFileSafely(fileName, out);
}

QString settingsPathForWrite(const QString &programDir)
{
    return pathForWrite(programDir, kSettingsFile);
}

} // namespace kestrix

#pragma once

#include <QString>

namespace kestrix {

// File names are matched the way the hosts file's home platform matches them:
// exact name first, then without regard to case. A found file keeps the name
// it has on disk. Only regular files count; dot-files count as hidden, so as
// missing. Returns the full path, or an empty string when there is no such file.
QString findFileNoCase(const QString &dir, const QString &name);

// The path to write `name` to in `dir`: the existing file's own path when
// findFileNoCase finds one, else `dir` + "/" + the name in lower case.
QString pathForWrite(const QString &dir, const QString &name);

} // namespace kestrix

#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

namespace kestrix::test {

// Environment variables changed for one test, put back as they were (set or
// not) when it ends.
class ScopedEnv
{
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }

    void set(const char *name, const QByteArray &value)
    {
        save(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name) { m_saved.append({name, qgetenv(name)}); }

    QList<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace kestrix::test

/*
 * Collects server names from favourites files and a bookmark store, keeps the new ones sorted and
 * without repeats, then hands them to the inherited lookup run and records each answer. The folder
 * walk's signals fill m_urlFiles, which scanFavourites then reads file by file. Both scans pass
 * every name through collect, which keeps m_names and m_collected in step. start gives run
 * index-based access to m_names, and apply enters each found name into the host table and the
 * report.
 */
#include "base/bookmarks/BookmarkPass.h"

#include "base/bookmarks/BookmarkNames.h"
#include "base/bookmarks/BrowserStores.h"
#include "base/bookmarks/FindFileZW.h"
#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"
#include "base/platform/SafeFile.h"

#include <algorithm>

namespace kestrix {

BookmarkPass::BookmarkPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent)
    : LookupPass(resolver, parent), m_hosts(hosts), m_report(report), m_finder(new FindFileZW(this))
{
    m_finder->setObjectName(QStringLiteral("FindFileZW1"));
    connect(m_finder, &FindFileZW::CurrentDirectory, this, &BookmarkPass::folderEntered);
    connect(m_finder, &FindFileZW::FastFoundFile, this, [this](const QString &name, const QString &folder) {
        m_urlFiles.append(folder + name);
        emit fileFound(m_urlFiles.size(), folder + name);
    });
    // Cuts the list to the walk's own count: with 5 files appended and 3 reported, only the first
    // 3 are kept.
    connect(m_finder, &FindFileZW::SearchFinish, this, [this](qint64 found) {
        // The walk's count is the last word on what it found.
        m_urlFiles.resize(std::min(m_urlFiles.size(), qsizetype(found)));
    });
}

void BookmarkPass::clear()
{
    m_names.clear();
    m_collected.clear();
}

void BookmarkPass::scanFavourites(const QString &folder)
{
    m_urlFiles.clear();
    m_finder->setFilePattern(QStringLiteral("*.url"));
    m_finder->setStartPathSearch(folder);
    m_finder->StartSearch();

    // For favourites, the number sent with nameRead is the file's 1-based place in m_urlFiles, not
    // a count of names.
    for (qsizetype i = 0; i < m_urlFiles.size(); ++i) {
        QByteArray content;
        if (!readWholeFile(m_urlFiles.at(i), &content))
            continue;
        ForEachFavouriteName(content, [&](const QString &name) {
            emit nameRead(Source::Favourites, i + 1, name);
            collect(name);
        });
    }
}

bool BookmarkPass::scanBookmarkFile(const QString &path, QString *reason)
{
    qsizetype names = 0;
    return ForEachStoreName(
        path,
        [&](const QString &name) {
            emit nameRead(Source::BookmarkFile, ++names, name);
            collect(name);
        },
        reason);
}

void BookmarkPass::collect(const QString &name)
{
    // A name the table already knows is never collected, so the lookup pass never asks for it.
    if (m_hosts.knowsName(name))
        return;
    const QString folded = name.toCaseFolded();
    if (m_collected.contains(folded))
        return;
    m_collected.insert(folded);
    // After the names that compare equal.
    const auto at =
        std::upper_bound(m_names.cbegin(), m_names.cend(), name, [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    const qsizetype row = at - m_names.cbegin();
    m_names.insert(row, name);
    emit collected(row, name);
}

void BookmarkPass::start(int inFlight)
{
    m_added = 0;
    Items items;
    items.total = m_names.size();
    // Items reach names by their index in m_names, so names() must not change while the pass runs,
    // or apply would enter a different name.
    items.nameOf = [this](qsizetype i) { return m_names.at(i); };
    items.apply = [this](qsizetype i, const LookupAnswer &answer) { apply(i, answer); };
    run(std::move(items), inFlight);
}

void BookmarkPass::apply(qsizetype item, const LookupAnswer &answer)
{
    const QString name = m_names.at(item);
    // An empty answer text counts as not found; either way the name goes into one of the report's
    // lists.
    const bool found = !answer.text.isEmpty();
    if (found) {
        m_hosts.add(name, answer.text);
        ++m_added;
        emit added(name);
    }
    m_report.append(found ? ReportData::List::Add : ReportData::List::NotFound, name);
    emit lookedUp(name, found);
}

} // namespace kestrix

/*
 * Turns a kestrix command line into one run over a hosts file. parse() checks the words and yields
 * Options, and RunCommandLine answers help and version itself, handing every other command to Run.
 * Run::exec keeps a fixed order: the hosts lock, then the window's single-instance lock, then
 * restoring a parked file, loading the table, preparing the resolver when the command looks names
 * up, the command itself, the save, and the totals. Every outcome passes through tell(), which
 * counts it in m_counts; those counts, m_trouble and m_unread then decide the exit status.
 */
#include "base/cli/CommandLine.h"

#include "base/bookmarks/BookmarkPass.h"
#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsDiff.h"
#include "base/hostsdb/HostsFile.h"
#include "base/hostsdb/HostsHelper.h"
#include "base/hostsdb/HostsLock.h"
#include "base/hostsdb/HostsPlacement.h"
#include "base/maintain/AddPass.h"
#include "base/maintain/LookupSettings.h"
#include "base/maintain/ReportData.h"
#include "base/maintain/VerifyPass.h"
#include "base/maintain/VerifyScope.h"
#include "base/platform/Directories.h"
#include "base/platform/FileLookup.h"
#include "base/platform/IniFile.h"
#include "base/platform/SingleInstance.h"
#include "base/platform/TextLines.h"
#include "base/resolve/AresResolver.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cerrno>
#include <optional>

namespace kestrix {

namespace {

// Help is the default in Options, and RunCommandLine answers Help and Version without ever
// building a Run.
enum class Command { Help, Version, Add, Verify, Import, Remove, List };

// Filled in by parse(); operands keep the order in which the non-option words were given.
struct Options
{
    Command command = Command::Help;
    QStringList operands;
    bool dns = false;
    bool dryRun = false;
    bool json = false;
    bool all = false;
    QString hostsDir;
    // How long to wait for another Kestrix run to finish with the hosts file.
    int waitSeconds = 10;
};

// One server's outcome, in the report window's words.
enum class Result { Added, Known, NotFound, Verified, Changed, Deleted, NoAnswer };

// The same word is the "result" value in JSON lines, the text prefix of a result line, and the key
// in the totals, so changing one changes all three.
QString wordsOf(Result result)
{
    switch (result) {
    case Result::Added:
        return QStringLiteral("added");
    case Result::Known:
        return QStringLiteral("known");
    case Result::NotFound:
        return QStringLiteral("not found");
    case Result::Verified:
        return QStringLiteral("verified");
    case Result::Changed:
        return QStringLiteral("changed");
    case Result::Deleted:
        return QStringLiteral("deleted");
    case Result::NoAnswer:
        return QStringLiteral("unanswered");
    }
    // Reached only for a value outside the enum, which yields an empty string.
    return {};
}

// The options each command takes; --json and --hosts-dir all do.
struct Takes
{
    bool dns = false;
    bool all = false;
    // Defaults to true, so commands that fall to takesOf's default (Import, Remove) accept
    // --dry-run; List is the only one that turns it off.
    bool dryRun = true;
};

// An exact, case-sensitive match on the first word only, so "-h" or "--help" after a command is an
// unknown option, not a request for help.
std::optional<Command> commandNamed(const QString &word)
{
    static const QList<std::pair<QString, Command>> commands{
        {QStringLiteral("add"), Command::Add},       {QStringLiteral("verify"), Command::Verify},
        {QStringLiteral("import"), Command::Import}, {QStringLiteral("remove"), Command::Remove},
        {QStringLiteral("list"), Command::List},     {QStringLiteral("--help"), Command::Help},
        {QStringLiteral("-h"), Command::Help},       {QStringLiteral("--version"), Command::Version}};
    for (const auto &[name, command] : commands) {
        if (word == name)
            return command;
    }
    return std::nullopt;
}

// For example, "list --dry-run" gets {false, false, false}, so --dry-run fails the takes check and
// falls to the unknown-option error.
Takes takesOf(Command command)
{
    switch (command) {
    case Command::Add:
        return {true, false, true};
    case Command::Verify:
        return {false, true, true};
    case Command::List:
        return {false, false, false};
    default:
        return {};
    }
}

// The arguments as options and operands; on a mistake, what it is.
std::optional<Options> parse(const QStringList &arguments, QString *error)
{
    Options options;
    // value(0) yields an empty string when there are no arguments; it matches no name, and the
    // error below then reads "no command given".
    const std::optional<Command> command = commandNamed(arguments.value(0));
    if (!command) {
        *error = arguments.isEmpty() ? QStringLiteral("no command given")
                 : arguments.first().startsWith(u'-')
                     ? QStringLiteral("unknown option '%1'").arg(arguments.first())
                     : QStringLiteral("unknown command '%1'").arg(arguments.first());
        return std::nullopt;
    }
    options.command = *command;
    // Extra words after help or version return nullopt with *error still empty; RunCommandLine
    // turns that into "... takes no arguments".
    if (options.command == Command::Help || options.command == Command::Version)
        return arguments.size() == 1 ? std::optional(options) : std::nullopt;
    const Takes takes = takesOf(options.command);
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" is an operand (standard input for add), and after "--" every word is one, so
        // "remove -- -odd" removes a server named "-odd".
        if (optionsEnd || argument == u"-" || !argument.startsWith(u'-')) {
            options.operands << argument;
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"--dns" && takes.dns) {
            options.dns = true;
        } else if (argument == u"--all" && takes.all) {
            options.all = true;
        } else if (argument == u"--dry-run" && takes.dryRun) {
            options.dryRun = true;
        } else if (argument == u"--wait" || argument.startsWith(u"--wait=")) {
            const QString value =
                argument.contains(u'=') ? argument.sliced(argument.indexOf(u'=') + 1) : arguments.value(++i);
            bool ok = false;
            options.waitSeconds = value.toInt(&ok);
            if (!ok || options.waitSeconds < 0) {
                *error = QStringLiteral("--wait needs a number of seconds");
                return std::nullopt;
            }
        } else if (argument == u"--hosts-dir" || argument.startsWith(u"--hosts-dir=")) {
            // An empty value, from "--hosts-dir=" or from a trailing "--hosts-dir", fails the
            // check below.
            if (argument.contains(u'='))
                options.hostsDir = argument.sliced(argument.indexOf(u'=') + 1);
            else if (++i < arguments.size())
                options.hostsDir = arguments.at(i);
            if (options.hostsDir.isEmpty()) {
                *error = QStringLiteral("--hosts-dir needs a directory");
                return std::nullopt;
            }
        } else {
            *error = QStringLiteral("unknown option '%1' for %2").arg(argument, arguments.first());
            return std::nullopt;
        }
    }
    const bool none = options.operands.isEmpty();
    switch (options.command) {
    case Command::Add:
        if (none)
            *error = QStringLiteral("add needs a server name, a URL, an address or '-'");
        break;
    // The error covers both cases. For "verify" alone, all is false and none is true, so !none is
    // false and equals all; for "verify --all host", all is true and !none is true.
    case Command::Verify:
        if (options.all == !none)
            *error = QStringLiteral("verify needs --all or server names, not both");
        break;
    case Command::Import:
        if (none)
            *error = QStringLiteral("import needs a bookmark file or a favourites folder");
        break;
    case Command::Remove:
        if (none)
            *error = QStringLiteral("remove needs server names");
        break;
    case Command::List:
        if (options.operands.size() > 1)
            *error = QStringLiteral("list takes one pattern at most");
        break;
    default:
        break;
    }
    // Any check above that failed has set the message; this expects the caller's string to start
    // empty, as RunCommandLine's does.
    if (!error->isEmpty())
        return std::nullopt;
    return options;
}

// One run of a command over the hosts file of one directory.
class Run
{
public:
    // Keeps references to both arguments, so they must outlive the Run; RunCommandLine builds it
    // as a temporary inside the call.
    Run(const Options &options, const CommandLineServices &services)
        : m_options(options), m_services(services)
    {
    }

    int exec();

private:
    // Writes in the local 8-bit encoding and adds no newline, unlike warn.
    void print(const QString &text) { m_services.out->write(text.toLocal8Bit()); }
    // Every warning carries the "kestrix: " prefix and its own newline, on the error stream.
    void warn(const QString &text) { m_services.err->write(("kestrix: " + text + u'\n').toLocal8Bit()); }

    // A server's outcome, as a line of text or of JSON.
    void tell(Result result, const QString &server, const QString &address = {}, const QString &before = {});
    void progress(qsizetype item, qsizetype total, const QString &name);
    void endProgress();

    // Takes the lock every Kestrix run takes on the hosts file, waiting as
    // long as --wait says.
    bool lockHosts();
    // Puts back a hosts file that a run ended while it was parked, as the
    // window's start does: never a fresh file over a parked one.
    bool checkPlacement();
    bool loadHosts();
    bool prepareResolver();
    void add();
    void verify();
    void import();
    void remove();
    void list();
    // Runs the loop until `running` is false.
    void waitWhile(const std::function<bool()> &running);
    // A pass tells of look-ups the name servers did not answer, and stops
    // after a few in a row.
    void watchAnswers(LookupPass &pass);
    // Where a pass stopped for want of answers, says so.
    void tellTrouble(const QString &trouble);
    // What a verify left alone, one line for each reason.
    void tellKept(const VerifyScope::KeptCounts &kept);
    // Saves, or prints what a save would change.
    bool save();
    void printTotals();

    // A helper injected through services wins; otherwise the default-built member is used.
    const HostsHelper &helper() const { return m_services.helper ? *m_services.helper : m_installedHelper; }

    const Options &m_options;
    const CommandLineServices &m_services;
    HostsHelper m_installedHelper;
    QString m_hostsDir;
    std::unique_ptr<HostsLock> m_lock;
    HostTable m_hosts;
    ReportData m_report;
    std::unique_ptr<Resolver> m_resolver;
    // Starts at the default and may be changed by ApplyLookupSettings in prepareResolver.
    int m_inFlight = kDefaultLookupsInFlight;
    // Filled only by tell(); read by printTotals and by exec for the exit status.
    QMap<Result, qsizetype> m_counts;
    bool m_unread = false; // a bookmark source could not be read
    QString m_trouble;     // why the name servers did not answer, when a pass stopped for it
};

// Counting comes first, so every told outcome counts toward totals and status, including names a
// command could not find in the table.
void Run::tell(Result result, const QString &server, const QString &address, const QString &before)
{
    ++m_counts[result];
    // Clears any progress line first, so a result never lands after a half-drawn counter when both
    // streams go to one terminal.
    endProgress();
    if (m_options.json) {
        QJsonObject line{{"server", server}, {"result", wordsOf(result)}};
        if (!address.isEmpty())
            line.insert("address", address);
        if (!before.isEmpty())
            line.insert("before", before);
        m_services.out->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        return;
    }
    QString text = wordsOf(result) + u' ' + server;
    if (!before.isEmpty())
        text += u' ' + before + QStringLiteral(" ->");
    if (!address.isEmpty())
        text += u' ' + address;
    print(text + u'\n');
}

void Run::progress(qsizetype item, qsizetype total, const QString &name)
{
    // Only on a terminal, so a redirected error stream does not fill up with carriage returns.
    // "\r\033[K" goes to the start of the line and clears it; item is zero-based, hence item + 1.
    if (m_services.errIsTerminal)
        m_services.err->write(
            QStringLiteral("\r\033[K[%1/%2] %3").arg(item + 1).arg(total).arg(name).toLocal8Bit());
}

void Run::endProgress()
{
    if (m_services.errIsTerminal)
        m_services.err->write("\r\033[K");
}

// WaitForMoreEvents blocks until events arrive, so the loop does not spin; running() is asked
// again after each batch.
void Run::waitWhile(const std::function<bool()> &running)
{
    QEventLoop loop;
    while (running())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    endProgress();
}

// After this many look-ups in a row without an answer, the name servers are
// taken for out of reach: one time-out can be a lost packet, three are not.
constexpr int kNoAnswersInRow = 3;

// Used by verify and import; add sets up the same limit and signal on its AddPass directly.
void Run::watchAnswers(LookupPass &pass)
{
    pass.setNoAnswerLimit(kNoAnswersInRow);
    QObject::connect(&pass, &LookupPass::noAnswer,
                     [this](const QString &name) { tell(Result::NoAnswer, name); });
}

// Only verify --all calls this. In JSON, each kind with a positive count gets one line of its own,
// and kinds at zero print nothing.
void Run::tellKept(const VerifyScope::KeptCounts &kept)
{
    if (!m_options.json) {
        for (const QString &line : VerifyScope::reasonLines(kept))
            print(line + u'\n');
        return;
    }
    for (int k = 0; k < VerifyScope::kKeptKinds; ++k) {
        if (kept[size_t(k)] > 0)
            m_services.out->write(
                QJsonDocument(QJsonObject{{"left alone", kept[size_t(k)]},
                                          {"reason", VerifyScope::reasonText(VerifyScope::Kept(k))}})
                    .toJson(QJsonDocument::Compact) +
                '\n');
    }
}

// Storing the reason is what makes exec end with the NoAnswer status, even when everything else
// succeeded.
void Run::tellTrouble(const QString &trouble)
{
    m_trouble = trouble;
    warn(QStringLiteral("the name servers did not answer (%1); stopped after %2 look-ups in a row without "
                        "an answer")
             .arg(trouble)
             .arg(kNoAnswersInRow));
}

// With no --hosts-dir the directory comes from GetWindowsDir; a relative one is made absolute
// against the current directory.
bool Run::lockHosts()
{
    m_hostsDir =
        m_options.hostsDir.isEmpty() ? GetWindowsDir() : QFileInfo(m_options.hostsDir).absoluteFilePath();
    if (!QFileInfo(m_hostsDir).isDir()) {
        warn(QStringLiteral("the hosts directory %1 is not there").arg(m_hostsDir));
        return false;
    }
    m_lock = std::make_unique<HostsLock>(m_hostsDir);
    bool told = false;
    // The callback may be called more than once; told limits the "waiting" warning to one.
    const FileResult locked = m_lock->acquire(std::chrono::seconds(m_options.waitSeconds), [&] {
        if (!told)
            warn(QStringLiteral("waiting for another Kestrix run to finish with the hosts file in %1")
                     .arg(m_hostsDir));
        told = true;
    });
    if (locked)
        return true;
    // EWOULDBLOCK is reported as the other run still holding the hosts file after the wait; any
    // other failure is reported as the directory not opening.
    if (locked.errorCode == EWOULDBLOCK)
        warn(QStringLiteral("another Kestrix run is still using the hosts file in %1 after %2 s; nothing was "
                            "done (--wait gives a longer wait)")
                 .arg(m_hostsDir)
                 .arg(m_options.waitSeconds));
    else
        warn(QStringLiteral("the hosts directory %1 could not be opened: %2").arg(m_hostsDir, locked.reason));
    return false;
}

// A file kept aside is warned about whether or not the put-back succeeds. ECANCELED means the
// password prompt was refused and gets its own message.
bool Run::checkPlacement()
{
    HostsPlacement placement;
    placement.setHelper(&helper());
    FileResult unparked;
    placement.check(m_hostsDir, &unparked);
    if (!placement.keptAside().isEmpty())
        warn(QStringLiteral("a hosts file set aside by an earlier run was found beside the hosts file; it is "
                            "kept as %1")
                 .arg(placement.keptAside()));
    if (unparked)
        return true;
    if (unparked.errorCode == ECANCELED)
        warn(QStringLiteral("the hosts file set aside as %1 was not put back: the password was not given")
                 .arg(HostsPlacement::parkedPath(m_hostsDir)));
    else
        warn(QStringLiteral("the hosts file set aside as %1 could not be put back: %2")
                 .arg(HostsPlacement::parkedPath(m_hostsDir), unparked.reason));
    return false;
}

// A hosts file that is not there is no error: m_hosts stays as constructed and the run goes on.
// Only a file that exists but cannot be read fails.
bool Run::loadHosts()
{
    HostsFile::LoadResult loaded = HostsFile::load(m_hostsDir);
    if (loaded.found && !loaded.read) {
        warn(QStringLiteral("the hosts file %1 could not be read: %2").arg(loaded.path, loaded.read.reason));
        return false;
    }
    if (loaded.found)
        m_hosts.reset(std::move(loaded.content));
    return true;
}

// The resolver, with the name servers and the number of look-ups at once
// that the settings file gives, as the window takes them.
bool Run::prepareResolver()
{
    QString error;
    // A factory injected through services takes precedence over AresResolver.
    m_resolver = m_services.createResolver ? m_services.createResolver(&error) : AresResolver::create(&error);
    if (!m_resolver) {
        warn(error);
        return false;
    }
    // An unreadable settings file only warns and the defaults stand. Each problem
    // ApplyLookupSettings returns is warned, and it may change m_inFlight.
    const IniContent settings =
        readSettings(m_services.programDir.isEmpty() ? GetProgramDir() : m_services.programDir);
    if (!settings.read)
        warn(QStringLiteral("the settings file %1 could not be read: %2; the defaults are used")
                 .arg(settings.path, settings.read.reason));
    for (const QString &problem : ApplyLookupSettings(settings.entries, *m_resolver, &m_inFlight))
        warn(problem);
    return true;
}

// Operands are kept in order, and each "-" is replaced at its position by the lines read from
// standard input.
void Run::add()
{
    QStringList lines;
    for (const QString &operand : m_options.operands) {
        if (operand != u"-") {
            lines << operand;
            continue;
        }
        const QByteArray input = m_services.in->readAll();
        LineReader reader(input);
        QByteArrayView line;
        while (reader.next(line))
            lines << QString::fromLocal8Bit(line);
    }
    AddPass pass(m_hosts, m_report, *m_resolver);
    const bool findDns = m_options.dns;
    // progress() expects a zero-based item, hence line - 1.
    QObject::connect(&pass, &AddPass::lineStarted,
                     [this](int line, int count, const QString &name) { progress(line - 1, count, name); });
    QObject::connect(&pass, &AddPass::alreadyKnown,
                     [this](const QString &name) { tell(Result::Known, name); });
    // With --dns the given name is an address and the answer is a server name, so the two are
    // swapped to keep the server column a name and the address column an address.
    QObject::connect(&pass, &AddPass::found, [this, findDns](const QString &name, const QString &answer) {
        if (findDns)
            tell(Result::Added, answer, name);
        else
            tell(Result::Added, name, answer);
    });
    QObject::connect(&pass, &AddPass::notFound,
                     [this](const QString &name) { tell(Result::NotFound, name); });
    pass.setNoAnswerLimit(kNoAnswersInRow);
    QObject::connect(&pass, &AddPass::noAnswer,
                     [this](const QString &name) { tell(Result::NoAnswer, name); });
    pass.start(lines, findDns ? AddPass::Mode::FindDns : AddPass::Mode::FindIp, m_inFlight);
    // Polls isRunning() instead of waiting on a finished signal, as verify and import do.
    waitWhile([&pass] { return pass.isRunning(); });
    if (pass.stoppedForNoAnswer())
        tellTrouble(pass.trouble());
}

void Run::verify()
{
    VerifyPass pass(m_hosts, m_report, *m_resolver);
    watchAnswers(pass);
    VerifyScope::Selection selection;
    if (m_options.all) {
        selection = pass.selectAll();
    } else {
        // Rows found by each name are gathered, then sorted and deduplicated, so a row reached by
        // two of the given names is looked up once. A name with no rows is both warned about and
        // told as NotFound, which counts toward exit status 2.
        std::vector<qsizetype> named;
        for (const QString &name : m_options.operands) {
            const std::vector<qsizetype> rows = m_hosts.rowsNamed(name);
            if (rows.empty()) {
                warn(QStringLiteral("%1 is not in the hosts file").arg(name));
                tell(Result::NotFound, name);
            }
            named.insert(named.end(), rows.begin(), rows.end());
        }
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        // Named entries that verify leaves alone are warned about one by one here; with --all they
        // are only summed up by tellKept.
        selection = VerifyScope::select(m_hosts, named, [this](qsizetype row, VerifyScope::Kept kept) {
            warn(QStringLiteral("%1 (%2) is not looked up: an entry %3")
                     .arg(m_hosts.host(row), m_hosts.address(row), VerifyScope::reasonText(kept)));
        });
    }
    if (m_options.all)
        tellKept(selection.kept);
    // What became of the entry in hand: its address before a rewrite.
    std::optional<QString> before;
    bool found = false;
    QObject::connect(
        &pass, &LookupPass::itemStarted,
        [this](qsizetype item, qsizetype total, const QString &name) { progress(item, total, name); });
    QObject::connect(&pass, &LookupPass::lookedUp, [&](const QString &, bool wasFound) {
        found = wasFound;
        before = QString();
    });
    QObject::connect(&pass, &VerifyPass::rewritten,
                     [&](qsizetype, const QString &old, const QString &) { before = old; });
    QObject::connect(&pass, &LookupPass::itemDone, [&](qsizetype item) {
        if (!before)
            return; // no answer, and told so
        const qsizetype row = pass.rowOf(item);
        if (!found)
            tell(Result::NotFound, m_hosts.host(row));
        else if (!before->isEmpty())
            tell(Result::Changed, m_hosts.host(row), m_hosts.address(row), *before);
        else
            tell(Result::Verified, m_hosts.host(row), m_hosts.address(row));
        // Disarming before here keeps a later item with no answer from being told with this item's
        // result.
        before.reset();
    });
    bool running = true;
    QObject::connect(&pass, &LookupPass::finished, [&running] { running = false; });
    pass.start(std::move(selection.asked), m_inFlight);
    waitWhile([&running] { return running; });
    if (pass.stoppedForNoAnswer())
        tellTrouble(pass.trouble());
}

void Run::import()
{
    BookmarkPass pass(m_hosts, m_report, *m_resolver);
    for (const QString &source : m_options.operands) {
        // A folder is scanned for favourites; anything else is read as a bookmark file.
        if (QFileInfo(source).isDir()) {
            pass.scanFavourites(source);
            continue;
        }
        QString reason;
        if (!pass.scanBookmarkFile(source, &reason)) {
            warn(QStringLiteral("could not read %1: %2").arg(source, reason));
            // An unreadable source does not stop the others, but it ends the run with exit status
            // 2.
            m_unread = true;
        }
    }
    // With nothing to look up, no lookups start; exec still goes on to save and print the totals.
    if (pass.names().isEmpty()) {
        warn(QStringLiteral("no bookmarks to add to the hosts file"));
        return;
    }
    QObject::connect(
        &pass, &LookupPass::itemStarted,
        [this](qsizetype item, qsizetype total, const QString &name) { progress(item, total, name); });
    QObject::connect(&pass, &LookupPass::lookedUp, [this](const QString &name, bool found) {
        if (!found) {
            tell(Result::NotFound, name);
            return;
        }
        // When the name has no row, the address is left empty and tell() leaves it out.
        const qsizetype row = m_hosts.findByName(name);
        tell(Result::Added, name, row < 0 ? QString() : m_hosts.address(row));
    });
    bool running = true;
    QObject::connect(&pass, &LookupPass::finished, [&running] { running = false; });
    watchAnswers(pass);
    pass.start(m_inFlight);
    waitWhile([&running] { return running; });
    if (pass.stoppedForNoAnswer())
        tellTrouble(pass.trouble());
}

// Missing names are warned and told as NotFound; the rows found are sorted and deduplicated, as in
// verify.
void Run::remove()
{
    std::vector<qsizetype> rows;
    for (const QString &name : m_options.operands) {
        const std::vector<qsizetype> named = m_hosts.rowsNamed(name);
        if (named.empty()) {
            warn(QStringLiteral("%1 is not in the hosts file").arg(name));
            tell(Result::NotFound, name);
        }
        rows.insert(rows.end(), named.begin(), named.end());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Host and address are read and reported before removeEntries, while the row numbers still
    // point at these entries; all rows are then removed in one call.
    for (const qsizetype row : rows) {
        m_report.append(ReportData::List::Delete, m_hosts.host(row));
        tell(Result::Deleted, m_hosts.host(row), m_hosts.address(row));
    }
    m_hosts.removeEntries(rows);
}

void Run::list()
{
    const QString pattern = m_options.operands.value(0, QStringLiteral("*"));
    const QRegularExpression matches(QRegularExpression::wildcardToRegularExpression(pattern),
                                     QRegularExpression::CaseInsensitiveOption);
    for (qsizetype row = 0; row < m_hosts.count(); ++row) {
        const QString host = m_hosts.host(row);
        const QStringList aliases = m_hosts.aliases(row);
        const auto match = [&](const QString &name) { return matches.match(name).hasMatch(); };
        // An entry is printed when its host or any of its aliases matches.
        if (!match(host) && std::none_of(aliases.begin(), aliases.end(), match))
            continue;
        if (m_options.json) {
            QJsonObject entry{{"server", host}, {"address", m_hosts.address(row)}};
            if (!aliases.isEmpty())
                entry.insert("aliases", QJsonArray::fromStringList(aliases));
            m_services.out->write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
        } else {
            print(m_hosts.address(row) + u' ' + m_hosts.name(row) + u'\n');
        }
    }
}

bool Run::save()
{
    // An unmodified table writes nothing and succeeds, even with --dry-run, in which case no diff
    // is printed.
    if (!m_hosts.isModified())
        return true;
    if (m_options.dryRun) {
        QByteArray onDisk;
        // prepare gives the bytes now on disk and the text a save would write, and the diff is
        // taken between the two, labelled with the path a save would write to.
        const HostsFile::SaveResult prepared = HostsFile::prepare(m_hostsDir, m_hosts, &onDisk);
        if (!prepared) {
            warn(QStringLiteral("the hosts file %1 could not be read: %2")
                     .arg(prepared.file, prepared.result.reason));
            return false;
        }
        const QString path = pathForWrite(m_hostsDir, QStringLiteral("hosts"));
        const QByteArray diff = UnifiedDiff(onDisk, prepared.edit.text, QFile::encodeName(path));
        if (m_options.json)
            m_services.out->write(QJsonDocument(QJsonObject{{"diff", QString::fromLocal8Bit(diff)}})
                                      .toJson(QJsonDocument::Compact) +
                                  '\n');
        else
            m_services.out->write(diff);
        return true;
    }
    const HostsFile::SaveResult saved = HostsFile::save(m_hostsDir, m_hosts, helper());
    // A refused password gets its own message, and bool(saved) is still false, so exec returns
    // HostsFileFailed.
    if (saved.result.errorCode == ECANCELED)
        warn(QStringLiteral("the hosts file was not saved: the password was not given"));
    else if (!saved)
        warn(QStringLiteral("the hosts file could not be saved to %1: %2")
                 .arg(saved.file, saved.result.reason));
    return bool(saved);
}

// List and the commands outside the switch print no totals; list never gets here anyway, because
// exec returns before the save.
void Run::printTotals()
{
    // The counts a command gives, even when they are 0.
    QList<Result> shown;
    switch (m_options.command) {
    case Command::Add:
    case Command::Import:
        shown = {Result::Added, Result::NotFound};
        break;
    case Command::Verify:
        shown = {Result::Verified, Result::Changed, Result::NotFound};
        break;
    case Command::Remove:
        shown = {Result::Deleted, Result::NotFound};
        break;
    default:
        return;
    }
    // Unanswered is shown only when at least one lookup went unanswered.
    if (m_counts.value(Result::NoAnswer) > 0)
        shown << Result::NoAnswer;
    QJsonObject json;
    QStringList text;
    for (const Result result : shown) {
        // Verified counts the entries found, changed or not.
        const qsizetype count =
            m_counts.value(result) + (result == Result::Verified ? m_counts.value(Result::Changed) : 0);
        json.insert(wordsOf(result), count);
        text << QStringLiteral("Servers %1: %2").arg(wordsOf(result)).arg(count);
    }
    if (m_options.json)
        m_services.out->write(QJsonDocument(QJsonObject{{"totals", json}}).toJson(QJsonDocument::Compact) +
                              '\n');
    else
        print(text.join(QStringLiteral(", ")) + u'\n');
}

int Run::exec()
{
    // Every run of the command line takes the hosts file's lock first, so
    // that two of them never take the window's lock below for each other.
    if (!lockHosts())
        return int(CommandLineStatus::HostsFileFailed);
    // The window holds the table while it runs; what it saves at exit
    // would undo what this run saved.
    SingleInstance instance(m_services.lockDir);
    // tryLock() failing means the window holds the instance lock, and the run stops before the
    // hosts file is read.
    if (!instance.tryLock()) {
        warn(QStringLiteral("Kestrix is running in a window, which holds the hosts file; end it first"));
        return int(CommandLineStatus::HostsFileFailed);
    }
    // Placement comes before loading, so the load reads a hosts file that has already been put
    // back.
    if (!checkPlacement() || !loadHosts())
        return int(CommandLineStatus::HostsFileFailed);
    // Only the commands that look names up need a resolver and the settings file.
    const bool looksUp = m_options.command == Command::Add || m_options.command == Command::Verify ||
                         m_options.command == Command::Import;
    if (looksUp && !prepareResolver())
        return int(CommandLineStatus::HostsFileFailed);
    switch (m_options.command) {
    case Command::Add:
        add();
        break;
    case Command::Verify:
        verify();
        break;
    case Command::Import:
        import();
        break;
    case Command::Remove:
        remove();
        break;
    case Command::List:
        list();
        // List returns here, skipping the save and the totals.
        return int(CommandLineStatus::Done);
    default:
        break;
    }
    // The save runs before the totals, and the totals print even when it fails. Status precedence:
    // a failed save gives 3, name servers that did not answer give 4, any not found or unreadable
    // source gives 2, and everything else gives 0.
    const bool saved = save();
    printTotals();
    if (!saved)
        return int(CommandLineStatus::HostsFileFailed);
    if (!m_trouble.isEmpty())
        return int(CommandLineStatus::NoAnswer);
    return m_counts.value(Result::NotFound) > 0 || m_unread ? int(CommandLineStatus::SomeNotFound)
                                                            : int(CommandLineStatus::Done);
}

} // namespace

QString CommandLineUsage()
{
    // The exit status numbers and the defaults given here must stay in step with
    // CommandLineStatus, lockHosts and Options::waitSeconds.
    return QStringLiteral(
        "Usage: kestrix                    start the window\n"
        "       kestrix COMMAND [OPTION]... [ARGUMENT]...\n"
        "\n"
        "Keeps the hosts file filled with \"address name\" lines for the servers you visit.\n"
        "\n"
        "Commands:\n"
        "  add NAME|URL|ADDRESS...   look each server up and add the ones found; '-' reads\n"
        "                            the lines of standard input\n"
        "  verify --all | NAME...    look the entries up again and rewrite changed addresses\n"
        "                            (what DNS does not own, like 0.0.0.0 or names without\n"
        "                            a dot, is left alone)\n"
        "  import FILE|FOLDER...     add the servers of bookmarks: an exported bookmark file,\n"
        "                            Firefox's places.sqlite or .jsonlz4 backup, Chromium's\n"
        "                            Bookmarks, or a folder of .url favourites\n"
        "  remove NAME...            delete the entries of these servers\n"
        "  list [PATTERN]            print the entries, or those whose name matches PATTERN\n"
        "                            (* and ?, without regard to case)\n"
        "\n"
        "Options:\n"
        "  --dns              add: the arguments are addresses; their names are wanted\n"
        "  --dry-run          change nothing; print the change as a unified diff\n"
        "  --json             print JSON lines instead of text\n"
        "  --hosts-dir DIR    keep DIR/hosts (default: $windir, or /etc)\n"
        "  --wait SECONDS     wait this long for another Kestrix run to finish with the\n"
        "                     hosts file (default: 10)\n"
        "  -h, --help         print this help\n"
        "  --version          print the version\n"
        "\n"
        "The changing commands save the hosts file at the end, keeping the old one as\n"
        "hosts.bak; where you may not write it, pkexec asks for the password.\n"
        "The name servers come from Kestrix.ini in the current directory, as for the window.\n"
        "\n"
        "Exit status: 0 done; 1 bad usage; 2 some servers not found (the rest done);\n"
        "3 the hosts file could not be read or saved, another Kestrix run kept it past\n"
        "--wait, or the window is running; 4 the name servers did not answer (what was\n"
        "found before is done, nothing was taken for not found).\n");
}

int RunCommandLine(const QStringList &arguments, const CommandLineServices &services)
{
    QString error;
    const std::optional<Options> options = parse(arguments, &error);
    if (!options) {
        // An empty message means help or version was given extra words, the one path where parse()
        // sets none.
        if (error.isEmpty())
            error = QStringLiteral("%1 takes no arguments").arg(arguments.first());
        services.err->write(QStringLiteral("kestrix: %1\nTry 'kestrix --help'.\n").arg(error).toLocal8Bit());
        return int(CommandLineStatus::BadUsage);
    }
    switch (options->command) {
    case Command::Help:
        services.out->write(CommandLineUsage().toLocal8Bit());
        return int(CommandLineStatus::Done);
    case Command::Version:
        services.out->write("kestrix " KESTRIX_VERSION "\n");
        return int(CommandLineStatus::Done);
    // Only commands that reach Run take the hosts lock; help and version never touch the hosts
    // file.
    default:
        return Run(*options, services).exec();
    }
}

} // namespace kestrix

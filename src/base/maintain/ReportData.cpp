#include "base/maintain/ReportData.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kestrix {

namespace {

qsizetype slot(ReportData::List list)
{
    return static_cast<qsizetype>(list);
}

bool before(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// A leaf moves on average half its names to make room for one; an inner node
// adds up the counts of the children before the one it walks into. Both stay
// small beside a descent, while a million names still need only a few levels.
constexpr std::size_t kLeafMax = 128;
constexpr std::size_t kInnerMax = 64;

} // namespace

// One list, in order: a B+ tree whose leaves hold the names side by side and
// whose inner nodes know how many names lie under each child and the first of
// them. Where a name goes and the name at a row are each found by walking one
// path from the root. The names' characters are kept one after the other in
// large blocks that only ever grow, as nothing leaves a list: a million
// names take no million allocations of their own, scattered among the
// pass's short-lived ones, and cost little more than their text.
class ReportData::SortedNames
{
public:
    qsizetype size() const { return m_size; }

    // The row a name goes in at: after every name that compares equal, so
    // equal names keep the order they came in.
    qsizetype upperBound(QStringView name) const;
    // Puts the name at `row`, which upperBound gave for it.
    void insert(qsizetype row, const QString &name);
    QStringView at(qsizetype row) const;
    void appendTo(QStringList &out) const;

private:
    struct Node;
    struct Child
    {
        std::unique_ptr<Node> node;
        qsizetype count = 0;
        // The first name under the child: the one an inner node compares with
        // to choose where a name goes.
        QStringView first;
    };
    struct Node
    {
        explicit Node(bool leaf);
        bool isLeaf() const { return children.empty(); }
        qsizetype count() const;
        QStringView first() const { return isLeaf() ? names.front() : children.front().first; }

        // A leaf's, each a view of the blocks' text.
        QList<QStringView> names;
        std::vector<Child> children; // an inner node's, at least two
    };

    // Puts the name at `row` under `node`; when that makes the node too full
    // it keeps the first half and returns the second, for its parent to take in.
    static std::unique_ptr<Node> insertInto(Node &node, qsizetype row, QStringView name);
    // A lasting copy of the name's text in the blocks.
    QStringView keep(const QString &name);
    static void appendTo(const Node &node, QStringList &out);

    std::unique_ptr<Node> m_root = std::make_unique<Node>(true);
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    qsizetype m_blockSize = 0; // characters, of the last block
    qsizetype m_blockUsed = 0;
    qsizetype m_size = 0;
};

ReportData::SortedNames::Node::Node(bool leaf)
{
    // Full size at once: a node never grows past one over its limit before
    // it splits, so it never reallocates either.
    if (leaf)
        names.reserve(kLeafMax + 1);
    else
        children.reserve(kInnerMax + 1);
}

qsizetype ReportData::SortedNames::Node::count() const
{
    if (isLeaf())
        return qsizetype(names.size());
    qsizetype sum = 0;
    for (const Child &c : children)
        sum += c.count;
    return sum;
}

qsizetype ReportData::SortedNames::upperBound(QStringView name) const
{
    qsizetype row = 0;
    const Node *node = m_root.get();
    while (!node->isLeaf()) {
        // The last child whose first name is not after `name`: everything
        // before it comes before the name, everything after it after.
        const auto next = std::upper_bound(node->children.begin() + 1, node->children.end(), name,
                                           [](QStringView n, const Child &c) { return before(n, c.first); });
        const auto into = std::prev(next);
        for (auto c = node->children.begin(); c != into; ++c)
            row += c->count;
        node = into->node.get();
    }
    return row +
           (std::upper_bound(node->names.begin(), node->names.end(), name, before) - node->names.begin());
}

QStringView ReportData::SortedNames::keep(const QString &name)
{
    constexpr qsizetype kBlock = 32 * 1024;
    if (name.size() > m_blockSize - m_blockUsed) {
        m_blockSize = std::max(kBlock, name.size());
        m_blockUsed = 0;
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(m_blockSize)));
    }
    char16_t *text = m_blocks.back().get() + m_blockUsed;
    std::copy_n(name.utf16(), name.size(), text);
    m_blockUsed += name.size();
    return {text, name.size()};
}

void ReportData::SortedNames::insert(qsizetype row, const QString &name)
{
    std::unique_ptr<Node> right = insertInto(*m_root, row, keep(name));
    ++m_size;
    if (right) {
        auto root = std::make_unique<Node>(false);
        const qsizetype rightCount = right->count();
        const QStringView leftFirst = m_root->first();
        const QStringView rightFirst = right->first();
        root->children.push_back(Child{std::move(m_root), m_size - rightCount, leftFirst});
        root->children.push_back(Child{std::move(right), rightCount, rightFirst});
        m_root = std::move(root);
    }
}

std::unique_ptr<ReportData::SortedNames::Node> ReportData::SortedNames::insertInto(Node &node, qsizetype row,
                                                                                   QStringView name)
{
    if (node.isLeaf()) {
        node.names.insert(node.names.begin() + row, name);
        if (std::size_t(node.names.size()) <= kLeafMax)
            return nullptr;
        auto right = std::make_unique<Node>(true);
        const auto half = node.names.begin() + qsizetype(node.names.size() / 2);
        std::move(half, node.names.end(), std::back_inserter(right->names));
        node.names.erase(half, node.names.end());
        return right;
    }

    // A row between two children goes at the end of the first, so only the
    // very first child ever gets a new first name.
    std::size_t i = 0;
    while (row > node.children[i].count) {
        row -= node.children[i].count;
        ++i;
    }
    Child &child = node.children[i];
    if (row == 0)
        child.first = name;
    std::unique_ptr<Node> split = insertInto(*child.node, row, name);
    ++child.count;
    if (!split)
        return nullptr;

    const qsizetype moved = split->count();
    child.count -= moved;
    const QStringView first = split->first();
    node.children.insert(node.children.begin() + qsizetype(i) + 1, Child{std::move(split), moved, first});
    if (node.children.size() <= kInnerMax)
        return nullptr;
    auto right = std::make_unique<Node>(false);
    const auto half = node.children.begin() + qsizetype(node.children.size() / 2);
    right->children.assign(std::make_move_iterator(half), std::make_move_iterator(node.children.end()));
    node.children.erase(half, node.children.end());
    return right;
}

QStringView ReportData::SortedNames::at(qsizetype row) const
{
    const Node *node = m_root.get();
    while (!node->isLeaf()) {
        auto c = node->children.begin();
        while (row >= c->count) {
            row -= c->count;
            ++c;
        }
        node = c->node.get();
    }
    return node->names[row];
}

void ReportData::SortedNames::appendTo(QStringList &out) const
{
    out.reserve(out.size() + m_size);
    appendTo(*m_root, out);
}

void ReportData::SortedNames::appendTo(const Node &node, QStringList &out)
{
    if (node.isLeaf()) {
        for (QStringView name : node.names)
            out.append(name.toString());
        return;
    }
    for (const Child &c : node.children)
        appendTo(*c.node, out);
}

ReportData::ReportData(QObject *parent) : QObject(parent)
{
    for (auto &list : m_lists)
        list = std::make_unique<SortedNames>();
}

ReportData::~ReportData() = default;

void ReportData::append(List list, const QString &name)
{
    SortedNames &names = *m_lists[slot(list)];
    const qsizetype row = names.upperBound(name);
    // A model over the list must tell its views of a row before the row is there.
    emit aboutToAppend(list, row, name);
    names.insert(row, name);
    ++m_totals[slot(list)];
    emit appended(list, row, name);
}

qsizetype ReportData::count(List list) const
{
    return m_lists[slot(list)]->size();
}

QString ReportData::name(List list, qsizetype row) const
{
    return m_lists[slot(list)]->at(row).toString();
}

QStringList ReportData::names(List list) const
{
    QStringList all;
    m_lists[slot(list)]->appendTo(all);
    return all;
}

qint64 ReportData::sum() const
{
    return m_totals[0] + m_totals[1] + m_totals[2] + m_totals[3];
}

void ReportData::noteKept(const VerifyScope::KeptCounts &kept)
{
    for (size_t k = 0; k < kept.size(); ++k)
        m_kept[k] += kept[k];
    emit keptNoted();
}

QStringList ReportData::keptLines() const
{
    return VerifyScope::reasonLines(m_kept);
}

} // namespace kestrix

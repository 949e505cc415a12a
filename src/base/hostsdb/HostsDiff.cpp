#include "base/hostsdb/HostsDiff.h"

#include "base/hostsdb/HostsEdit.h"

#include <algorithm>
#include <vector>

namespace kestrix {

namespace {

struct Op
{
    char kind;     // ' ', '-' or '+'
    qsizetype old; // the line's index in before (' ', '-') or where it would go
    qsizetype now; // the line's index in after (' ', '+') or where it would go
};

// The lines of before and after in order, as kept, removed and added.
std::vector<Op> operations(const std::vector<QByteArrayView> &before,
                           const std::vector<QByteArrayView> &after)
{
    const std::vector<qsizetype> match = HostsEdit::matchLines(before, after);
    std::vector<Op> ops;
    qsizetype j = 0;
    for (qsizetype i = 0; i < qsizetype(before.size()); ++i) {
        if (match[size_t(i)] < 0) {
            ops.push_back({'-', i, j});
            continue;
        }
        for (; j < match[size_t(i)]; ++j)
            ops.push_back({'+', i, j});
        ops.push_back({' ', i, j++});
    }
    for (; j < qsizetype(after.size()); ++j)
        ops.push_back({'+', qsizetype(before.size()), j});
    return ops;
}

// "start,count" of a hunk's side, 1-based; an empty side names the line before it.
QByteArray range(qsizetype start, qsizetype count)
{
    return QByteArray::number(count == 0 ? start : start + 1) + ',' + QByteArray::number(count);
}

} // namespace

QByteArray UnifiedDiff(QByteArrayView before, QByteArrayView after, QByteArrayView label, int context)
{
    const std::vector<QByteArrayView> old = HostsEdit::splitLines(before);
    const std::vector<QByteArrayView> now = HostsEdit::splitLines(after);
    const std::vector<Op> ops = operations(old, now);
    const auto changed = [&](size_t k) { return ops[k].kind != ' '; };
    // A line as the hunk shows it; a file whose last line has no line end
    // says so after it. A kept line is shown as it is now.
    const auto lineOf = [&](const Op &op) {
        const bool isOld = op.kind == '-';
        const std::vector<QByteArrayView> &side = isOld ? old : now;
        const qsizetype index = isOld ? op.old : op.now;
        QByteArray text = op.kind + side[size_t(index)].toByteArray() + '\n';
        const QByteArrayView whole = isOld ? before : after;
        if (index == qsizetype(side.size()) - 1 && !whole.endsWith('\n') && !whole.endsWith('\r'))
            text += "\\ No newline at end of file\n";
        return text;
    };

    QByteArray diff;
    size_t k = 0;
    while (k < ops.size()) {
        if (!changed(k)) {
            ++k;
            continue;
        }
        // A hunk: the change, and further changes no more than twice the
        // context apart, with the context on both sides.
        size_t first = k >= size_t(context) ? k - size_t(context) : 0;
        size_t last = k;
        for (size_t next = k; next < ops.size(); ++next) {
            if (!changed(next))
                continue;
            if (next > last + 2 * size_t(context))
                break;
            last = next;
        }
        const size_t end = std::min(ops.size(), last + 1 + size_t(context));
        qsizetype oldCount = 0;
        qsizetype nowCount = 0;
        for (size_t i = first; i < end; ++i) {
            oldCount += ops[i].kind != '+';
            nowCount += ops[i].kind != '-';
        }
        if (diff.isEmpty())
            diff += "--- " + label.toByteArray() + "\n+++ " + label.toByteArray() + '\n';
        diff += "@@ -" + range(ops[first].old, oldCount) + " +" + range(ops[first].now, nowCount) + " @@\n";
        for (size_t i = first; i < end; ++i)
            diff += lineOf(ops[i]);
        k = end;
    }
    return diff;
}

} // namespace kestrix

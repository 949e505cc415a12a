/*
 * Answers the program's dialogs for tests. Each ask records its box, runs whileOpen, then answers
 * an OK-only box itself and takes any other answer from the script in order. Both pickers log
 * their request and take the next scripted path.
 */
#include "support/ScriptedPrompter.h"

namespace kestrix {

MsgAnswer ScriptedPrompter::ask(QObject *, const QString &text, const QString &title, MsgIcon icon,
                                MsgButtons buttons)
{
    m_boxes.append({text, title, icon, buttons});
    if (whileOpen) {
        // Copied, because whileOpen may show another box, which grows m_boxes and can move the
        // last element.
        const Box open = m_boxes.last();
        whileOpen(open);
    }
    // A box with only OK has nothing to decide, so it needs no script.
    if (buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        return fallback;
    }
    return m_answers.takeFirst();
}

QString ScriptedPrompter::pickFolder(QObject *, const QString &title)
{
    m_folderPickers.append(title);
    return nextPath();
}

QString ScriptedPrompter::pickFile(QObject *, const OpenFileRequest &request)
{
    m_fileDialogs.append(request);
    return nextPath();
}

QString ScriptedPrompter::nextPath()
{
    // An empty string is what the pickers return for a cancelled dialog.
    return m_paths.isEmpty() ? QString() : m_paths.takeFirst();
}

void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_boxes.clear();
    m_paths.clear();
    m_folderPickers.clear();
    m_fileDialogs.clear();
    m_unexpected = 0;
}

} // namespace kestrix

#pragma once

#include "base/platform/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrix {

// Records every box it is asked to show and answers questions from a script;
// an unscripted question gets `fallback` and counts as unexpected.
class ScriptedPrompter : public Prompter
{
public:
    struct Box
    {
        QString text;
        QString title;
        MsgIcon icon;
        MsgButtons buttons;
    };

    MsgAnswer ask(QObject *owner, const QString &text, const QString &title, MsgIcon icon,
                  MsgButtons buttons) override;
    // Both dialogs answer the next scripted path; none scripted: cancelled.
    QString pickFolder(QObject *owner, const QString &title) override;
    QString pickFile(QObject *owner, const OpenFileRequest &request) override;

    void script(MsgAnswer answer) { m_answers.append(answer); }
    void scriptPath(const QString &path) { m_paths.append(path); }
    // The title of every folder picker and the settings of every file dialog shown.
    const QStringList &folderPickers() const { return m_folderPickers; }
    const QList<OpenFileRequest> &fileDialogs() const { return m_fileDialogs; }
    const QList<Box> &boxes() const { return m_boxes; }
    int unexpected() const { return m_unexpected; }
    void clear();

    MsgAnswer fallback = MsgAnswer::Cancel;
    // Runs while a box is open, before it is answered: what the rest of the
    // program does meanwhile.
    std::function<void(const Box &)> whileOpen;

private:
    QString nextPath();

    QList<MsgAnswer> m_answers;
    QList<Box> m_boxes;
    QStringList m_paths;
    QStringList m_folderPickers;
    QList<OpenFileRequest> m_fileDialogs;
    int m_unexpected = 0;
};

} // namespace kestrix

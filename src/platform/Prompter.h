#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace kestrix {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// What the file-open dialog shows and does.
struct OpenFileRequest
{
    QString title;
    QString fileName;      // the name the dialog starts with
    QString defaultSuffix; // added to a typed name that has none
    QStringList filters;   // "Description (pattern)" entries; the first is chosen
};

// Every message box and file dialog of the program goes through this, so that
// tests can answer them and nothing waits for a person.
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual MsgAnswer ask(QObject *owner, const QString &text, const QString &title, MsgIcon icon,
                          MsgButtons buttons) = 0;

    // The folder picker and the file-open dialog: the chosen folder's or
    // file's full path, or the empty string when the user cancelled.
    virtual QString pickFolder(QObject *owner, const QString &title) = 0;
    virtual QString pickFile(QObject *owner, const OpenFileRequest &request) = 0;

    // The two kinds of box the program shows most: an error it reports and a
    // question it asks.
    void error(QObject *owner, const QString &text);
    // A mistake of the user's, under the same title as an error.
    void warn(QObject *owner, const QString &text);
    MsgAnswer confirm(QObject *owner, const QString &text, MsgButtons buttons);
};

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

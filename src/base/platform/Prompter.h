#pragma once

#include <QString>
#include <QStringList>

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
    QStringList places;    // folders the dialog's sidebar offers after its own
    QString placesFilter;  // the filter chosen when the user enters one of them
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

} // namespace kestrix

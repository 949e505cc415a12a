#pragma once

#include <QList>
#include <QString>
#include <functional>

class QObject;

namespace kestrix {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// Every message box of the program goes through this, so that tests can
// answer them and nothing waits for a person.
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual MsgAnswer ask(QObject *owner, const QString &text, const QString &title, MsgIcon icon,
                          MsgButtons buttons) = 0;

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

    void script(MsgAnswer answer) { m_answers.append(answer); }
    const QList<Box> &boxes() const { return m_boxes; }
    int unexpected() const { return m_unexpected; }
    void clear();

    MsgAnswer fallback = MsgAnswer::Cancel;
    // Runs while a box is open, before it is answered: what the rest of the
    // program does meanwhile.
    std::function<void(const Box &)> whileOpen;

private:
    QList<MsgAnswer> m_answers;
    QList<Box> m_boxes;
    int m_unexpected = 0;
};

} // namespace kestrix

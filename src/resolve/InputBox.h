#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace kestrix {

class frmMain;

// The lines of a multi-line text box, split at line breaks only. An empty box
// has one (empty) line.
int ContaLinee(const QPlainTextEdit *box);
// Line `NumeroLinea`, counted from 1, cut to its first 1028 characters; a
// line past the last one is empty.
QString GetTextLine(const QPlainTextEdit *box, int NumeroLinea);

// The "&Add" tab's input: the two mode buttons with the prompt that follows
// them, and the input box, whose every change puts the indicator back to
// "Ready to go..." and offers OK only while there is something to add.
class InputBox : public QObject
{
    Q_OBJECT

public:
    explicit InputBox(frmMain &window);

    // Replaces the box's text. The change handling runs only when this
    // changes it, as for a change the user makes.
    void setText(const QString &text);

    void txtHostName_Change();
    // Selects the whole text, so typing replaces the previous input.
    void txtHostName_GotFocus();
    void optFindIp_Click();
    void optFindDns_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmMain &m_window;
    QPlainTextEdit *m_box;
};

} // namespace kestrix

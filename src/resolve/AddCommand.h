#pragma once

#include "app/WindowHelpers.h"

#include <QObject>
#include <QString>
#include <optional>

namespace kestrix {

class frmMain;
class InputBox;
struct LookupAnswer;

// The add command behind OK: every line of the input box is cut to a server
// name, looked up unless the table knows it already, and entered into the
// table when found. Look-ups answer later, so a run goes one line at a time:
// a line is started, its answer is applied, then the next line starts. The
// window stays locked from the first line to the end of the last.
class AddCommand : public QObject
{
    Q_OBJECT

public:
    AddCommand(frmMain &window, InputBox &input);

    void cmdOK_Click();
    bool isRunning() const { return m_lineCount > 0; }

private:
    void lock();
    // Works through lines until one needs a look-up or none is left.
    void nextLine();
    void showWorking();
    bool isKnown();
    void lookUp();
    void answered(const LookupAnswer &answer);
    void found();
    void notFound();
    void alreadyKnown();
    void finish();

    frmMain &m_window;
    InputBox &m_input;
    int m_lineCount = 0; // 0: no run
    int m_line = 0;
    bool m_findDns = false;
    QString m_name;       // the line being worked on, cut to its server
    QString strIpAddress; // the answer for it: an address, or a name in Find Dns mode
    std::optional<WaitCursor> m_wait;
};

} // namespace kestrix

/*
 * Runs the add command one line at a time, with the resolver's answers driving it forward.
 * cmdOK_Click checks the input, locks the window and copies the box into txtBckHostName. nextLine
 * walks that copy, skipping empty and known names, and stops at the first name that needs a
 * look-up; answered applies the result and calls nextLine again. m_line and m_lineCount carry the
 * position between answers, and a non-zero m_lineCount is what isRunning reports. finish undoes
 * lock once no line is left.
 */
#include "resolve/AddCommand.h"

#include "app/StatusIndicator.h"
#include "app/frmMain.h"
#include "hostsdb/HostTable.h"
#include "maintain/ReportData.h"
#include "platform/Prompter.h"
#include "resolve/InputBox.h"
#include "resolve/Resolver.h"
#include "resolve/ServerName.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kestrix {

AddCommand::AddCommand(frmMain &window, InputBox &input) : QObject(&window), m_window(window), m_input(input)
{
}

void AddCommand::cmdOK_Click()
{
    frmMain &w = m_window;
    // A click while a run is going, or while a tab other than the first is showing, does nothing.
    if (isRunning() || w.SSTab1->currentIndex() != 0)
        return;
    if (w.txtHostName->document()->isEmpty()) {
        w.prompter().warn(&w, QStringLiteral("No server specified!"));
        return;
    }
    if (!w.ConfirmConnected())
        return;
    // For "a\nb\n" this is 3, and nextLine skips the empty third line.
    m_lineCount = ContaLinee(w.txtHostName);
    m_line = 0;
    lock();
    w.txtBckHostName->setPlainText(w.txtHostName->toPlainText());
    if (w.backgroundMode())
        w.minimizeToTray();
    nextLine();
}

void AddCommand::lock()
{
    frmMain &w = m_window;
    w.setEnabled(false);
    w.cmdOK->setEnabled(false);
    for (QPushButton *command : {w.cmdSave, w.cmdReport, w.cmdAbout, w.cmdHelp, w.cmdExit})
        w.setCommandEnabled(command, false);
    m_wait.emplace();
}

void AddCommand::nextLine()
{
    frmMain &w = m_window;
    while (++m_line <= m_lineCount) {
        m_name = ServerNameOf(GetTextLine(w.txtBckHostName, m_line));
        // An empty line (a trailing line break, most often) names no server.
        if (m_name.isEmpty())
            continue;
        m_findDns = w.optFindDns->isChecked();
        m_input.setText(m_name);
        showWorking();
        if (isKnown()) {
            alreadyKnown();
            continue;
        }
        lookUp();
        return;
    }
    finish();
}

void AddCommand::showWorking()
{
    frmMain &w = m_window;
    w.indicator()->showWorking();
    w.setPanel2(QStringLiteral("Request %1 of %2 - Please wait...").arg(m_line).arg(m_lineCount));
    w.cmdOK->setEnabled(false);
    w.reportInTray(QStringLiteral("Finding Ip address of ") + m_name + QStringLiteral("..."), w.imgKestrixY);
}

bool AddCommand::isKnown()
{
    HostTable &hosts = m_window.hostTable();
    // In Find Dns mode the name is an address, so the table is searched by address.
    return m_findDns ? hosts.FindIpInHosts(m_name) >= 0 : hosts.knowsName(m_name);
}

void AddCommand::lookUp()
{
    strIpAddress.clear();
    const auto done = [this](const LookupAnswer &answer) { answered(answer); };
    Resolver *resolver = m_window.resolver();
    if (m_findDns) {
        resolver->GetHostByIP(m_name, this, done);
    } else if (isValidHostName(m_name)) {
        resolver->GetIPByHost(m_name, this, done);
    } else {
        // Text that cannot be a server name is never asked for: whatever a
        // name server made of it, it would not make a hosts file line.
        answered({});
    }
}

void AddCommand::answered(const LookupAnswer &answer)
{
    // An empty answer counts as not found, including the one given for text that is not a valid
    // name.
    strIpAddress = answer.text;
    if (strIpAddress.isEmpty())
        notFound();
    else
        found();
    // Resumes the line loop, which either starts the next look-up or finishes the run.
    nextLine();
}

void AddCommand::found()
{
    frmMain &w = m_window;
    w.setPanel2(strIpAddress);
    w.indicator()->showFound();
    w.reportLookup(m_name, ReportData::List::Add, true);
    // The table sets the modified flag, and panel 1 follows its count.
    if (m_findDns)
        w.hostTable().add(strIpAddress, m_name);
    else
        w.hostTable().add(m_name, strIpAddress);
}

void AddCommand::notFound()
{
    frmMain &w = m_window;
    w.setPanel2(QStringLiteral("Unknown probably due typing mistake or connection failed"));
    w.indicator()->showFailed(QStringLiteral("Unknown!"));
    w.reportLookup(m_name, ReportData::List::NotFound, false);
}

void AddCommand::alreadyKnown()
{
    frmMain &w = m_window;
    w.setPanel2(QStringLiteral("Server already inserted in the Hosts database"));
    w.indicator()->showFailed(QStringLiteral("Already known!"));
    w.reportInTray(QStringLiteral("Server already known!"), w.imgKestrixR);
    if (!w.backgroundMode())
        w.prompter().warn(&w, QStringLiteral("Server ") + m_name + QStringLiteral(" already known"));
}

void AddCommand::finish()
{
    frmMain &w = m_window;
    // Ending the run here makes isRunning false, so OK works again.
    m_lineCount = 0;
    w.setEnabled(true);
    for (QPushButton *command : {w.cmdAbout, w.cmdHelp, w.cmdExit})
        w.setCommandEnabled(command, true);
    w.setCommandEnabled(w.cmdReport, w.report().sum() > 0);
    w.setCommandEnabled(w.cmdSave, w.hostTable().isModified());
    m_wait.reset();
    // Back from the tray first: a hidden window cannot take the focus.
    if (w.backgroundMode())
        w.restoreFromTray();
    w.txtHostName->setFocus();
    // Selects the last name left in the box, so typing replaces it.
    m_input.txtHostName_GotFocus();
}

} // namespace kestrix

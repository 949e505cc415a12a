// The Report command of the main window.

#include "app/WindowHelpers.h"
#include "app/frmMain.h"
#include "maintain/frmReport.h"

#include <QCheckBox>

namespace kestrix {

// Built on the first call over m_report with the main window as parent; every later call returns
// that same dialog.
frmReport *frmMain::reportWindow()
{
    if (!m_frmReport)
        m_frmReport = new frmReport(m_report, this);
    return m_frmReport;
}

void frmMain::cmdReport_Click()
{
    frmReport *report = reportWindow();
    // The totals are refreshed before each showing, since the report data keeps counting while the
    // dialog is hidden.
    report->showTotals();
    showModalBox(report, chkTop->isChecked());
}

void frmMain::mnuReport_Click()
{
    cmdReport_Click();
}

} // namespace kestrix

// The About command of the main window.

#include "about/frmAbout.h"
#include "app/WindowHelpers.h"
#include "app/frmMain.h"

#include <QCheckBox>

namespace kestrix {

frmAbout *frmMain::aboutWindow()
{
    if (!m_frmAbout)
        m_frmAbout = new frmAbout(*m_registry, *m_services.shell, *m_services.prompter, this);
    return m_frmAbout;
}

void frmMain::cmdAbout_Click()
{
    showModalBox(aboutWindow(), chkTop->isChecked());
}

} // namespace kestrix

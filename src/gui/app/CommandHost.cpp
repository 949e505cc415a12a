/*
 * Two helpers built only on the host's virtual members: one turns a look-up's outcome into the
 * tray tip and picture, the other reports a pass stopped for lack of a name-server answer, in
 * panel 2 and in a warning that names the reason.
 */
#include "gui/app/CommandHost.h"

#include "base/platform/Prompter.h"

#include <QWidget>

namespace kestrix {

void CommandHost::reportLookupInTray(bool found)
{
    if (found)
        reportInTray(QStringLiteral("Done!"), TrayPicture::Found);
    else
        reportInTray(QStringLiteral("Unknown!"), TrayPicture::Failed);
}

void CommandHost::tellNoAnswer(const QString &trouble)
{
    setPanel2(QStringLiteral("Stopped: the name server did not answer"));
    prompter().warn(mainWindow(),
                    QStringLiteral("The name server did not answer (%1). The command was stopped; no "
                                   "server was taken for unknown.")
                        .arg(trouble));
}

} // namespace kestrix

#include "gui/app/CommandHost.h"

namespace kestrix {

void CommandHost::reportLookupInTray(bool found)
{
    if (found)
        reportInTray(QStringLiteral("Done!"), TrayPicture::Found);
    else
        reportInTray(QStringLiteral("Unknown!"), TrayPicture::Failed);
}

} // namespace kestrix

/*
 * Shortcuts to ask with fixed titles and icons; error and warn offer only Ok and drop the answer.
 */
#include "base/platform/Prompter.h"

namespace kestrix {

void Prompter::error(QObject *owner, const QString &text)
{
    ask(owner, text, QStringLiteral("Error message"), MsgIcon::Critical, MsgButtons::Ok);
}

void Prompter::warn(QObject *owner, const QString &text)
{
    ask(owner, text, QStringLiteral("Error message"), MsgIcon::Warning, MsgButtons::Ok);
}

MsgAnswer Prompter::confirm(QObject *owner, const QString &text, MsgButtons buttons)
{
    return ask(owner, text, QStringLiteral("Confirmation request"), MsgIcon::Question, buttons);
}

} // namespace kestrix

#pragma once

#include "platform/Prompter.h"

namespace kestrix {

// Shows each box as a QMessageBox over its owner window.
class QtPrompter : public Prompter
{
public:
    MsgAnswer ask(QObject *owner, const QString &text, const QString &title, MsgIcon icon,
                  MsgButtons buttons) override;
};

} // namespace kestrix

#pragma once

#include "base/platform/Prompter.h"

namespace kestrix {

// Shows each box as a QMessageBox and each file dialog as a QFileDialog, over
// its owner window.
class QtPrompter : public Prompter
{
public:
    MsgAnswer ask(QObject *owner, const QString &text, const QString &title, MsgIcon icon,
                  MsgButtons buttons) override;
    QString pickFolder(QObject *owner, const QString &title) override;
    QString pickFile(QObject *owner, const OpenFileRequest &request) override;
};

} // namespace kestrix

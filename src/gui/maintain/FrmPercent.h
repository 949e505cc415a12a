#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrix {

// The progress dialog of the long passes: which server is being looked up,
// how far the pass has come, and an Abort button. It only shows: whoever
// runs the pass fills it in and answers Abort. The owner tag names the
// command it serves.
class FrmPercent : public QDialog
{
    Q_OBJECT

public:
    FrmPercent();

    QString ownerTag() const { return m_ownerTag; }
    void setOwnerTag(const QString &tag) { m_ownerTag = tag; }

    // The bar shows a value from 0 to 100.
    void showProgress(double value);
    void setHostName(const QString &name);

    QGroupBox *Frame1 = nullptr;
    QLabel *lblProcessing = nullptr;
    QLabel *lblHostName = nullptr;
    QProgressBar *PrbVerAll = nullptr;
    QPushButton *cmdAbort = nullptr;

signals:
    void abortRequested();

public slots:
    void cmdAbort_Click();

protected:
    // The dialog has no way out but Abort: Esc and the window manager's
    // close do nothing, and the pass's end discards it.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();

    QString m_ownerTag;
};

} // namespace kestrix

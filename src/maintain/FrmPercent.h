#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrix {

class frmMain;

// The progress dialog of the long passes: which server is being looked up,
// how far the pass has come, and an Abort button. The owner tag names the
// pass it serves; the stop flag says that the user asked to stop.
class FrmPercent : public QDialog
{
    Q_OBJECT

public:
    explicit FrmPercent(frmMain &window);

    QString ownerTag() const { return m_ownerTag; }
    void setOwnerTag(const QString &tag) { m_ownerTag = tag; }
    QString stopFlag() const { return m_stopFlag; }
    void setStopFlag(const QString &flag) { m_stopFlag = flag; }

    // The bar shows the main window's progress value.
    void showProgress(double value);
    void setHostName(const QString &name);

    QGroupBox *Frame1 = nullptr;
    QLabel *lblProcessing = nullptr;
    QLabel *lblHostName = nullptr;
    QProgressBar *PrbVerAll = nullptr;
    QPushButton *cmdAbort = nullptr;

public slots:
    void cmdAbort_Click();

protected:
    // The dialog has no way out but Abort: Esc and the window manager's
    // close do nothing, and the pass's end discards it.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();

    frmMain &m_window;
    QString m_ownerTag;
    QString m_stopFlag;
};

} // namespace kestrix

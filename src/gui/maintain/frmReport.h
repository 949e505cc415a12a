#pragma once

#include "base/maintain/ReportData.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QListView;
class QPushButton;

namespace kestrix {

// What the program has done to the host table since it started: the servers
// added, not found, verified and deleted, each as a sorted list of names with
// its total. The window is made once and then only shown and hidden, so the
// lists keep every name until the program ends. Each list is a view over the
// report data, which holds the names once: a name reported costs
// each view only the news of its row, not a copy, shown or hidden.
class frmReport : public QDialog
{
    Q_OBJECT

public:
    // The lists show `data` as it is and follow it from then on.
    explicit frmReport(const ReportData &data, QWidget *parent = nullptr);

    // Fills the four totals from the data: the count in digits, or "None" for
    // 0; below the lists, what the verify passes left alone and why.
    void showTotals();

    QGroupBox *Frame1 = nullptr;
    QLabel *imgAdd = nullptr;
    QLabel *lblAdd = nullptr;
    QLabel *lblTotAdd = nullptr;
    QListView *lstAdd = nullptr;
    QLabel *imgNotFound = nullptr;
    QLabel *lblNotFound = nullptr;
    QLabel *lblTotNotFound = nullptr;
    QListView *lstNotFound = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLabel *imgVerified = nullptr;
    QLabel *lblVerified = nullptr;
    QLabel *lblTotVerified = nullptr;
    QListView *lstVerify = nullptr;
    QLabel *imgDeleted = nullptr;
    QLabel *lblDeleted = nullptr;
    QLabel *lblTotDeleted = nullptr;
    QListView *lstDelete = nullptr;
    // One line for each reason a verify left entries alone; hidden when none did.
    QLabel *lblKept = nullptr;
    QPushButton *cmdDone = nullptr;

public slots:
    void cmdDone_Click();

protected:
    // The lists follow the data only while the window is shown.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Closing the window only hides it, as "&Cancel" does.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setupUi();
    // Moves and grows what the captions' real widths push aside, then fixes
    // the window's size around it all.
    void fitToContents();
    QListView *listFor(ReportData::List list) const;
    void followData(bool following);

    const ReportData &m_data;
};

} // namespace kestrix

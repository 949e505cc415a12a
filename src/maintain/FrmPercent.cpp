/*
 * The progress dialog for a lookup pass, with the main window's methods that open, feed and close
 * it. progressSteps wraps a pass's steps: each item's start stores its name for a single queued
 * display through showPassItem and showPassItemNow, and each applied answer moves the bar. Abort
 * sets the dialog's stop flag to "Aborted", which passStopRequested reports to the pass, and the
 * wrapped finish clears it, runs the caller's finish and then closes the dialog or leaves the
 * tray. In background mode the tray shows the messages and the dialog is made but not shown.
 * UnloadfrmPercent clears m_frmPercent before deleting, so every later check sees no dialog.
 */
#include "maintain/FrmPercent.h"

#include "app/Layout.h"
#include "app/WindowHelpers.h"
#include "app/frmMain.h"
#include "maintain/LookupPipeline.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace kestrix {

// The dialog belongs to no window: the main window is disabled while a pass
// runs, and a child window would be disabled with it, Abort included.
FrmPercent::FrmPercent(frmMain &window)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_window(window)
{
    setupUi();
    connect(cmdAbort, &QPushButton::clicked, this, &FrmPercent::cmdAbort_Click);
}

void FrmPercent::setupUi()
{
    const Twips &tw = Twips::standard();
    const Placer top{tw};
    setObjectName(QStringLiteral("FrmPercent"));
    setWindowTitle(QStringLiteral("Verifying all entries - Please wait..."));

    Frame1 =
        top.at(named(new QGroupBox(QStringLiteral("Server 1 of 1"), this), "Frame1"), 240, 240, 4575, 1215);
    // The layout counts from the frame's top edge; its title takes the first line.
    const Placer inFrame{tw, std::min(0, tw.y(120) - Frame1->contentsRect().top())};
    lblProcessing = inFrame.at(named(new QLabel(QStringLiteral("Processing: "), Frame1), "lblProcessing"),
                               1380, 360, 870, 195);
    lblHostName =
        inFrame.at(named(new QLabel(QStringLiteral("test"), Frame1), "lblHostName"), 2280, 360, 255, 195);
    // Once scaled, the two labels may touch or overlap; the name is then moved just right of
    // "Processing: ".
    if (lblHostName->x() <= lblProcessing->geometry().right())
        lblHostName->move(lblProcessing->geometry().right() + 1, lblHostName->y());

    PrbVerAll = top.at(named(new QProgressBar(this), "PrbVerAll"), 480, 960, 4095, 255);
    PrbVerAll->setRange(0, 100);
    PrbVerAll->setValue(0);
    PrbVerAll->setTextVisible(false);

    cmdAbort = top.at(button(this, "cmdAbort", QStringLiteral("&Abort"),
                             QStringLiteral("Aborts verifying all entries in the Hosts database")),
                      1920, 1680, 1215, 375);
    cmdAbort->setDefault(true);
    cmdAbort->setAutoDefault(true);

    const QRect inside = childrenRect();
    // The design size, grown wherever scaled children would reach past it, so none is clipped.
    setFixedSize(QSize(tw.x(5040), tw.y(2244)).expandedTo(QSize(inside.right() + 1, inside.bottom() + 1)));
    move(tw.x(2988), tw.y(2772));
}

// A long name loses its middle, where names differ least, to the frame's
// edge; the tooltip has it whole.
void FrmPercent::setHostName(const QString &name)
{
    // The room runs from the label's left edge to the frame's inner right edge; adjustSize fits
    // the label to its text, and the resize caps it at that room.
    const int room = Frame1->contentsRect().right() + 1 - lblHostName->x();
    lblHostName->setText(lblHostName->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    lblHostName->setToolTip(name);
    lblHostName->adjustSize();
    lblHostName->resize(std::min(lblHostName->width(), room), lblHostName->height());
}

void FrmPercent::showProgress(double value)
{
    // Out-of-range values such as 120 or -5 are clamped first; int() drops the fraction, so 49.9
    // shows 49.
    PrbVerAll->setValue(int(std::clamp(value, 0.0, 100.0)));
}

void FrmPercent::cmdAbort_Click()
{
    // Nothing is applied while the question waits for its answer; the pass
    // goes on, or stops, once the handler has returned.
    LookupPipeline *pass = m_window.passFor(m_ownerTag);
    // No pass may exist for this owner tag; the question is still asked.
    if (pass)
        pass->hold();
    const MsgAnswer answer = m_window.prompter().confirm(
        this, QStringLiteral("Continue verifying all entries in the Hosts database?"), MsgButtons::YesNo);
    // Any answer but Yes stops the pass through the flag that passStopRequested reads.
    if (answer != MsgAnswer::Yes) {
        m_window.setPanel2(QStringLiteral("Check of all entries in the Hosts database aborted by the user"));
        m_stopFlag = QStringLiteral("Aborted");
    }
    if (pass)
        pass->resume();
}

// Esc does nothing, so the dialog goes only through UnloadfrmPercent.
void FrmPercent::reject() {}

void FrmPercent::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar is refused too.
    event->ignore();
}

} // namespace kestrix

namespace kestrix {

FrmPercent *frmMain::percentDialog()
{
    if (!m_frmPercent) {
        m_frmPercent = new FrmPercent(*this);
        // Kept in front of the main window, though not its child.
        m_frmPercent->winId();
        m_frmPercent->windowHandle()->setTransientParent(windowHandle());
    }
    return m_frmPercent;
}

// Unlike percentDialog, this makes nothing: null when no dialog is open.
FrmPercent *frmMain::openPercentDialog() const
{
    return m_frmPercent;
}

void frmMain::UnloadfrmPercent()
{
    if (FrmPercent *dialog = m_frmPercent) {
        // Cleared first so progress, item and stop calls ignore the dialog at once; deleteLater
        // avoids destroying it while one of its own events is being handled.
        m_frmPercent = nullptr;
        dialog->hide();
        dialog->deleteLater();
    }
}

void frmMain::setProgressValue(double value)
{
    // Kept even when no dialog is open.
    m_progress = value;
    if (m_frmPercent)
        m_frmPercent->showProgress(value);
}

LookupPipeline &frmMain::pass(const QString &ownerTag)
{
    // The first call for a tag inserts a null slot and fills it with a pipeline the window owns;
    // later calls return that same pipeline.
    LookupPipeline *&pass = m_passes[ownerTag];
    if (!pass)
        pass = new LookupPipeline(*resolver(), this);
    return *pass;
}

LookupPipeline *frmMain::passFor(const QString &ownerTag) const
{
    // Finds without inserting: null for a tag that pass() never saw.
    return m_passes.value(ownerTag);
}

void frmMain::openPassProgress(const QString &caption, const QString &ownerTag)
{
    FrmPercent *dialog = percentDialog();
    dialog->setWindowTitle(caption);
    // Abort holds the pass found by this tag.
    dialog->setOwnerTag(ownerTag);
    if (backgroundMode()) {
        minimizeToTray();
        return;
    }
    if (chkTop->isChecked())
        SetAlwaysOnTop(dialog, true);
    dialog->show();
    // repaint draws the dialog at once instead of waiting for the event loop.
    dialog->setCursor(Qt::WaitCursor);
    dialog->repaint();
}

void frmMain::closePassProgress()
{
    if (backgroundMode()) {
        reportInTray(QStringLiteral("Ready to go..."), imgKestrix);
        restoreFromTray();
    } else {
        UnloadfrmPercent();
    }
}

LookupPipeline::Steps frmMain::progressSteps(qsizetype total, LookupPipeline::Steps steps)
{
    LookupPipeline::Steps shown;
    shown.nameOf = steps.nameOf;
    shown.starting = [this, total, nameOf = steps.nameOf, starting = std::move(steps.starting)](qsizetype i) {
        // The caller's step runs first, then the display.
        starting(i);
        showPassItem(nameOf(i), i, total);
    };
    shown.apply = [this, total, apply = std::move(steps.apply)](qsizetype i, const LookupAnswer &answer) {
        apply(i, answer);
        showPassDone(i, total);
    };
    shown.stopRequested = [this] { return passStopRequested(); };
    shown.finished = [this, finished = std::move(steps.finished)](bool stopped) {
        // What the pass ends with is shown in its place, not an item after it.
        m_passItemToShow.reset();
        // Cleared before the caller's finish, so nothing run from it sees the old abort; the
        // dialog closes last.
        if (stopped)
            clearStopRequest();
        finished(stopped);
        closePassProgress();
    };
    return shown;
}

void frmMain::showPassItem(const QString &name, qsizetype item, qsizetype total)
{
    // A queued call is posted only when none is pending; later items just replace the stored one,
    // so a fast run of items gets one update per turn showing the latest.
    const bool queued = m_passItemToShow.has_value();
    m_passItemToShow = PassItem{name, item, total};
    if (!queued)
        QMetaObject::invokeMethod(this, &frmMain::showPassItemNow, Qt::QueuedConnection);
}

void frmMain::showPassItemNow()
{
    // The slot may have been emptied by the pass's finish after the call was posted.
    if (!m_passItemToShow)
        return;
    // Emptying the slot lets the next showPassItem post again.
    const auto [name, item, total] = *std::exchange(m_passItemToShow, std::nullopt);
    if (backgroundMode()) {
        reportInTray(
            QStringLiteral("Finding Ip address of %1 (%2 of %3)...").arg(name).arg(item + 1).arg(total),
            imgKestrixY);
    } else if (m_frmPercent) {
        // The item is counted from zero: item 0 of 5 shows "Server 1 of 5".
        m_frmPercent->Frame1->setTitle(QStringLiteral("Server %1 of %2").arg(item + 1).arg(total));
        m_frmPercent->setHostName(name);
    }
}

void frmMain::showPassDone(qsizetype item, qsizetype total)
{
    // Shown after the item is applied: with 4 items, item 0 shows 0 and item 3 shows 75.
    if (!backgroundMode())
        setProgressValue(double(item) * 100.0 / double(total));
}

bool frmMain::passStopRequested() const
{
    // Without a dialog there is no Abort button, so no stop.
    return m_frmPercent && m_frmPercent->stopFlag() == u"Aborted";
}

void frmMain::clearStopRequest()
{
    if (m_frmPercent)
        m_frmPercent->setStopFlag({});
}

} // namespace kestrix

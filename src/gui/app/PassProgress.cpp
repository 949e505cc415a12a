/*
 * Ties a LookupPass to a FrmPercent progress dialog and, in background mode, to the tray tip. The
 * constructor makes the dialog and wires the pass's itemStarted and itemDone and the dialog's
 * abortRequested to this object. In background mode the window goes to the tray and an event
 * filter on it shows the dialog once it is back on screen. close() undoes this wiring, brings the
 * window back from the tray and discards the dialog, while value() stays readable.
 */
#include "gui/app/PassProgress.h"

#include "base/maintain/LookupPass.h"
#include "base/platform/Prompter.h"
#include "gui/app/CommandHost.h"
#include "gui/maintain/FrmPercent.h"
#include "gui/widgets/WindowHelpers.h"

#include <QEvent>
#include <QGroupBox>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace kestrix {

PassProgress::PassProgress(CommandHost &host, LookupPass &pass, const QString &caption,
                           const QString &ownerTag, QObject *parent)
    : QObject(parent), m_host(host), m_pass(pass), m_dialog(new FrmPercent)
{
    // Kept in front of the main window, though not its child.
    m_dialog->winId();
    m_dialog->windowHandle()->setTransientParent(m_host.mainWindow()->windowHandle());
    m_dialog->setWindowTitle(caption);
    m_dialog->setOwnerTag(ownerTag);
    connect(m_dialog, &FrmPercent::abortRequested, this, &PassProgress::abort);
    connect(&m_pass, &LookupPass::itemStarted, this, &PassProgress::showItem);
    connect(&m_pass, &LookupPass::itemDone, this, &PassProgress::showDone);
    if (m_host.backgroundMode()) {
        m_host.minimizeToTray();
        // A window brought back before the pass ends, or one that had to
        // stay on screen, shows the progress and its Abort.
        m_host.mainWindow()->installEventFilter(this);
        // Where minimizeToTray left the window visible and not minimised (no tray, or Wayland),
        // the dialog shows at once; otherwise the event filter shows it later.
        if (!isOnScreen(m_host.mainWindow()))
            return;
    }
    showDialog();
}

bool PassProgress::isOnScreen(const QWidget *window)
{
    return window->isVisible() && !window->isMinimized();
}

void PassProgress::showDialog()
{
    if (m_host.alwaysOnTop())
        SetAlwaysOnTop(m_dialog, true);
    m_dialog->show();
    m_dialog->setCursor(Qt::WaitCursor);
    m_dialog->repaint();
}

bool PassProgress::eventFilter(QObject *watched, QEvent *event)
{
    const bool back = event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange;
    // The check on isVisible shows the dialog only once; after close() m_dialog is null and
    // nothing shows.
    if (back && m_dialog && !m_dialog->isVisible() && isOnScreen(m_host.mainWindow()))
        showDialog();
    return QObject::eventFilter(watched, event);
}

PassProgress::~PassProgress()
{
    // Deletes the dialog only when close() never ran; close() has already set m_dialog to null.
    delete m_dialog.data();
}

FrmPercent *PassProgress::dialog() const
{
    return m_dialog;
}

void PassProgress::close()
{
    disconnect(&m_pass, nullptr, this, nullptr);
    // Removing a filter that was never installed does nothing, so this holds outside background
    // mode too.
    m_host.mainWindow()->removeEventFilter(this);
    if (m_host.backgroundMode()) {
        m_host.reportInTray(QStringLiteral("Ready to go..."), CommandHost::TrayPicture::Ready);
        m_host.restoreFromTray();
    }
    // The exchange leaves m_dialog null, so a second close() skips this block; deleteLater defers
    // the deletion to the event loop.
    if (FrmPercent *dialog = std::exchange(m_dialog, nullptr)) {
        dialog->hide();
        dialog->deleteLater();
    }
}

void PassProgress::showItem(qsizetype item, qsizetype total, const QString &name)
{
    const bool queued = m_itemToShow.has_value();
    m_itemToShow = Item{name, item, total};
    // Only the first item of a turn queues a call; later ones just overwrite it. Items 5, 6 and 7
    // started in one turn give a single showItemNow that shows item 7.
    if (!queued)
        QMetaObject::invokeMethod(this, &PassProgress::showItemNow, Qt::QueuedConnection);
}

void PassProgress::showItemNow()
{
    // What the pass ends with is shown in its place, not an item after it.
    if (!m_itemToShow || !m_pass.isRunning())
        return;
    // Emptying the slot lets the next itemStarted queue a fresh call.
    const auto [name, item, total] = *std::exchange(m_itemToShow, std::nullopt);
    if (m_host.backgroundMode()) {
        // The item count starts at zero, so item 0 of 10 reads "1 of 10".
        m_host.reportInTray(
            QStringLiteral("Finding Ip address of %1 (%2 of %3)...").arg(name).arg(item + 1).arg(total),
            CommandHost::TrayPicture::Working);
    }
    if (m_dialog) {
        m_dialog->Frame1->setTitle(QStringLiteral("Server %1 of %2").arg(item + 1).arg(total));
        m_dialog->setHostName(name);
    }
}

void PassProgress::showDone(qsizetype item, qsizetype total)
{
    // For example, item 3 of 8 gives 3 × 100 / 8 = 37.5.
    m_value = double(item) * 100.0 / double(total);
    if (m_dialog)
        m_dialog->showProgress(m_value);
}

void PassProgress::abort()
{
    // Nothing is applied while the question waits for its answer; the pass
    // goes on, or stops, once the handler has returned.
    m_pass.hold();
    const MsgAnswer answer = m_host.prompter().confirm(
        m_dialog, QStringLiteral("Continue verifying all entries in the Hosts database?"), MsgButtons::YesNo);
    // Any answer but Yes, closing the box included, stops the pass.
    if (answer != MsgAnswer::Yes) {
        m_host.setPanel2(QStringLiteral("Check of all entries in the Hosts database aborted by the user"));
        m_pass.requestStop();
    }
    // Resumed in both cases, so a stopped pass can reach its end.
    m_pass.resume();
}

} // namespace kestrix

/*
 * Builds and runs the tab that adds servers to the hosts database. The user types one name or
 * address per line and picks whether to find Ip addresses or names; OK then hands the lines to an
 * AddPass created on first use. The pass reports each line, each answer and its end through
 * signals. The handlers here update the status lights, the host's second panel and the tray, and
 * finish releases the window lock that cmdOK_Click took. While m_lock holds a lock, OK does
 * nothing, and the event filter turns Enter into OK and Ctrl+Enter into a new line.
 */
#include "gui/app/AddTab.h"

#include "base/maintain/AddPass.h"
#include "base/platform/Prompter.h"
#include "gui/app/CommandHost.h"
#include "gui/app/StatusIndicator.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Layout.h"
#include "gui/widgets/WindowHelpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>

namespace kestrix {

namespace {

// A line is read into a buffer of this many characters; a longer one is cut.
constexpr int kLineBuffer = 1028;
// How much of the text getting the focus selects.
constexpr int kSelectLength = 65000;

} // namespace

// Counts text blocks, so an empty box still counts as one line and a trailing line break adds an
// empty last line.
int ContaLinee(const QPlainTextEdit *box)
{
    return box->document()->blockCount();
}

// Lines are numbered from 1. A zero, negative or past-the-end number gives an empty string, and a
// line longer than kLineBuffer is cut to its first 1028 characters.
QString GetTextLine(const QPlainTextEdit *box, int NumeroLinea)
{
    if (NumeroLinea < 1)
        return {};
    const QTextBlock line = box->document()->findBlockByNumber(NumeroLinea - 1);
    return line.isValid() ? line.text().left(kLineBuffer) : QString();
}

AddTab::AddTab(CommandHost &host) : m_host(host)
{
    setObjectName(QStringLiteral("tabAdd"));
}

AddTab::~AddTab() = default;

void AddTab::setupUi(const Placer &tab)
{
    const Twips &tw = tab.tw;
    const Placer top{tw};
    Frame1 = tab.at(named(new QGroupBox(QStringLiteral("Functions"), this), "Frame1"), 120, 600, 2295, 612);
    // Placed through top, whose coordinates are relative to the group box rather than the tab.
    optFindIp = top.at(named(new QRadioButton(QStringLiteral("Find &Ip"), Frame1), "optFindIp",
                             QStringLiteral("Finds Ip addresses from Dns")),
                       120, 240, 855, 252);
    optFindDns = top.at(named(new QRadioButton(QStringLiteral("Find &Dns"), Frame1), "optFindDns",
                              QStringLiteral("Finds Dns from Ip addrrsses")),
                        1080, 240, 972, 252);
    // Checked before connectSignals runs, so this does not call optFindIp_Click.
    optFindIp->setChecked(true);
    lblHostName = tab.at(named(new QLabel(this), "lblHostName"), 120, 1560, 3492, 252);
    txtHostName = tab.at(named(new QPlainTextEdit(this), "txtHostName",
                               QStringLiteral("<Ctrl+Enter> for adding multiple items")),
                         120, 1800, 3492, 375);
    txtHostName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHostName->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus instead of typing a tab character.
    txtHostName->setTabChangesFocus(true);
    // Named by its prompt, whichever of the two it shows.
    lblHostName->setBuddy(txtHostName);
    // A hidden box at the same place as the input; cmdOK_Click copies the input here and reads the
    // lines from this copy.
    txtBckHostName = tab.at(named(new QPlainTextEdit(this), "txtBckHostName"), 120, 1800, 3492, 288);
    txtBckHostName->hide();
    cmdOK = tab.at(
        button(this, "cmdOK", QStringLiteral("OK"), QStringLiteral("Adds servers to the Hosts database")),
        3720, 1800, 1095, 375);
    cmdOK->setIcon(Icons::program());
    cmdOK->setDefault(true);

    Picture1 = tab.at(named(new QFrame(this), "Picture1"), 120, 2400, 4692, 735);
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setFrameShadow(QFrame::Sunken);
    keepEdgesOnDevicePixels(Picture1);
    const int lightSize = tw.x(384);
    const auto makeLight = [&](const char *name, const QColor &colour) {
        QLabel *light = top.at(named(new IndicatorLight(Picture1), name), 120, 120, 384, 384);
        // The four lights share one spot in Picture1, each in its own colour; the pixmap is no
        // larger than the label, so it is not clipped.
        light->setPixmap(Icons::light(colour, std::min(lightSize, light->height())));
        light->setAlignment(Qt::AlignCenter);
        return light;
    };
    QLabel *imgGray = makeLight("imgGray", QColor(0x90, 0x90, 0x90));
    QLabel *imgGreen = makeLight("imgGreen", QColor(0x20, 0xb0, 0x30));
    QLabel *imgRed = makeLight("imgRed", QColor(0xe0, 0x20, 0x20));
    QLabel *imgYellow = makeLight("imgYellow", QColor(0xf0, 0xd0, 0x00));
    lblAction = named(new QLabel(Picture1), "lblAction");
    QFont actionFont = font();
    actionFont.setPointSizeF(14.4);
    actionFont.setItalic(true);
    lblAction->setFont(actionFont);
    setTextColour(lblAction, QColor(0x00, 0x00, 0x80));
    // Centred vertically: with a panel 49 px tall and a font 25 px high, the label sits at y 12.
    lblAction->move(tw.x(600), (Picture1->height() - QFontMetrics(actionFont).height()) / 2);
    m_indicator = std::make_unique<StatusIndicator>(lblAction, imgGray, imgYellow, imgGreen, imgRed);
    m_indicator->showReady();
    fitToContents(Frame1);
    // Connected last, so building the widgets triggers none of the handlers.
    connectSignals();
}

void AddTab::connectSignals()
{
    connect(cmdOK, &QPushButton::clicked, this, &AddTab::cmdOK_Click);
    connect(txtHostName, &QPlainTextEdit::textChanged, this, &AddTab::txtHostName_Change);
    // toggled also fires for the button that turns off; acting only on true runs one handler per
    // switch.
    connect(optFindIp, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optFindIp_Click();
    });
    connect(optFindDns, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optFindDns_Click();
    });
    txtHostName->installEventFilter(this);
}

AddPass &AddTab::pass()
{
    // Created once, on the first OK. The tab is its parent, so Qt deletes it with the tab, and its
    // connections are made only that once.
    if (!m_pass) {
        m_pass = new AddPass(m_host.hostTable(), m_host.report(), m_host.resolver(), this);
        connect(m_pass, &AddPass::lineStarted, this, &AddTab::showWorking);
        connect(m_pass, &AddPass::alreadyKnown, this, &AddTab::alreadyKnown);
        // The first argument of found is dropped, and only the answer is shown.
        connect(m_pass, &AddPass::found, this,
                [this](const QString &, const QString &answer) { found(answer); });
        connect(m_pass, &AddPass::notFound, this, &AddTab::notFound);
        connect(m_pass, &AddPass::finished, this, &AddTab::finish);
    }
    return *m_pass;
}

bool AddTab::isInFront() const
{
    // The tab counts as in front only when its parent is a stacked widget showing it; otherwise it
    // never does, and OK and Enter do nothing.
    const auto *pages = qobject_cast<const QStackedWidget *>(parentWidget());
    return pages && pages->currentWidget() == this;
}

void AddTab::runDefaultButton()
{
    if (cmdOK->isEnabled() && isInFront())
        cmdOK->click();
}

void AddTab::focusInput()
{
    txtHostName->setFocus();
}

void AddTab::cmdOK_Click()
{
    // A held lock means a pass is running, so a second click is ignored until finish releases the
    // lock.
    if (m_lock || !isInFront())
        return;
    if (txtHostName->document()->isEmpty()) {
        m_host.prompter().warn(m_host.mainWindow(), QStringLiteral("No server specified!"));
        return;
    }
    if (!m_host.ConfirmConnected())
        return;
    cmdOK->setEnabled(false);
    // Locks the window with the wait cursor; m_lock stays set until finish.
    m_lock.emplace(m_host, QList<QPushButton *>{}, WindowLock::Cursor::Wait);
    txtBckHostName->setPlainText(txtHostName->toPlainText());
    if (m_host.backgroundMode())
        m_host.minimizeToTray();
    QStringList lines;
    // count is read once, before the loop, and each line is taken from the hidden copy, cut to
    // kLineBuffer characters.
    for (int line = 1, count = ContaLinee(txtHostName); line <= count; ++line)
        lines.append(GetTextLine(txtBckHostName, line));
    pass().start(lines, optFindDns->isChecked() ? AddPass::Mode::FindDns : AddPass::Mode::FindIp);
}

void AddTab::showWorking(int line, int lineCount, const QString &name)
{
    // setText has to come first. Replacing the text fires txtHostName_Change, which shows Ready
    // and enables OK; the lines after it restore the working state and disable OK again.
    setText(name);
    m_indicator->showWorking();
    // For example, the second of five lines shows "Request 2 of 5 - Please wait...".
    m_host.setPanel2(QStringLiteral("Request %1 of %2 - Please wait...").arg(line).arg(lineCount));
    cmdOK->setEnabled(false);
    m_host.reportInTray(QStringLiteral("Finding Ip address of ") + name + QStringLiteral("..."),
                        CommandHost::TrayPicture::Working);
}

void AddTab::found(const QString &answer)
{
    m_host.setPanel2(answer);
    m_indicator->showFound();
    m_host.reportLookupInTray(true);
}

void AddTab::notFound()
{
    m_host.setPanel2(QStringLiteral("Unknown probably due typing mistake or connection failed"));
    m_indicator->showFailed(QStringLiteral("Unknown!"));
    m_host.reportLookupInTray(false);
}

void AddTab::alreadyKnown(const QString &name)
{
    m_host.setPanel2(QStringLiteral("Server already inserted in the Hosts database"));
    m_indicator->showFailed(QStringLiteral("Already known!"));
    m_host.reportInTray(QStringLiteral("Server already known!"), CommandHost::TrayPicture::Failed);
    // The message box is skipped in background mode, in which cmdOK_Click has put the window in
    // the tray.
    if (!m_host.backgroundMode())
        m_host.prompter().warn(m_host.mainWindow(),
                               QStringLiteral("Server ") + name + QStringLiteral(" already known"));
}

void AddTab::finish()
{
    // The lock is told to release before it is destroyed; resetting it also lets cmdOK_Click start
    // a new pass.
    m_lock->releaseAfterRun(true);
    m_lock.reset();
    // Back from the tray first: a hidden window cannot take the focus.
    if (m_host.backgroundMode())
        m_host.restoreFromTray();
    txtHostName->setFocus();
    // Also called directly, because setFocus sends no FocusIn when the box already has the focus,
    // and the text is to be selected either way.
    txtHostName_GotFocus();
    if (m_pass->stoppedForNoAnswer()) {
        m_indicator->showFailed(QStringLiteral("No answer!"));
        m_host.tellNoAnswer(m_pass->trouble());
    }
}

void AddTab::setText(const QString &text)
{
    // Setting the same text again is skipped, which avoids a textChanged round and its handler.
    if (txtHostName->toPlainText() != text)
        txtHostName->setPlainText(text);
}

void AddTab::txtHostName_Change()
{
    // Every edit shows Ready, an empty panel and the tray's ready note, and leaves OK enabled only
    // when the box has text.
    cmdOK->setEnabled(true);
    m_indicator->showReady();
    m_host.setPanel2({});
    m_host.reportInTray(QStringLiteral("Ready to go..."), CommandHost::TrayPicture::Ready);
    cmdOK->setEnabled(!txtHostName->document()->isEmpty());
}

void AddTab::txtHostName_GotFocus()
{
    QTextCursor cursor(txtHostName->document());
    cursor.setPosition(0);
    // characterCount includes the closing paragraph separator, hence the minus one. The text abc
    // gives 4 and selects 3 characters, an empty box selects nothing, and past 65000 characters
    // only the start is selected.
    const int end = std::min(kSelectLength, txtHostName->document()->characterCount() - 1);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    txtHostName->setTextCursor(cursor);
}

void AddTab::optFindIp_Click()
{
    lblHostName->setText(QStringLiteral("Enter server addresses (e.g. www.MySite.com):"));
    // Switching mode empties the box; when there was text, this fires txtHostName_Change and so
    // disables OK.
    setText({});
}

void AddTab::optFindDns_Click()
{
    lblHostName->setText(QStringLiteral("Enter ip addresses (e.g. 123.4.567.89):"));
    setText({});
}

bool AddTab::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the box itself, not through the tab: the box still gets
    // events while the window is being taken apart.
    if (watched != txtHostName)
        return false;
    // FocusIn is not consumed, so the box still takes the focus as usual.
    if (event->type() == QEvent::FocusIn) {
        txtHostName_GotFocus();
    } else if (event->type() == QEvent::KeyPress) {
        // Enter is the window's OK; a new line is typed with Ctrl+Enter.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                txtHostName->insertPlainText(QStringLiteral("\n"));
            else
                runDefaultButton();
            // Consumed so the box never adds a line break of its own for Enter; the keypad's Enter
            // is handled the same way.
            return true;
        }
    }
    return false;
}

} // namespace kestrix

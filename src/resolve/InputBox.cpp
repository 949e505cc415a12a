#include "resolve/InputBox.h"

#include "app/StatusIndicator.h"
#include "app/frmMain.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>

namespace kestrix {

namespace {

// A line is read into a buffer of this many characters; a longer one is cut.
constexpr int kLineBuffer = 1028;
// How much of the text getting the focus selects.
constexpr int kSelectLength = 65000;

} // namespace

int ContaLinee(const QPlainTextEdit *box)
{
    return box->document()->blockCount();
}

QString GetTextLine(const QPlainTextEdit *box, int NumeroLinea)
{
    if (NumeroLinea < 1)
        return {};
    const QTextBlock line = box->document()->findBlockByNumber(NumeroLinea - 1);
    return line.isValid() ? line.text().left(kLineBuffer) : QString();
}

InputBox::InputBox(frmMain &window) : QObject(&window), m_window(window), m_box(window.txtHostName)
{
    connect(m_box, &QPlainTextEdit::textChanged, this, &InputBox::txtHostName_Change);
    connect(window.optFindIp, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optFindIp_Click();
    });
    connect(window.optFindDns, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optFindDns_Click();
    });
    m_box->installEventFilter(this);
}

void InputBox::setText(const QString &text)
{
    if (m_box->toPlainText() != text)
        m_box->setPlainText(text);
}

void InputBox::txtHostName_Change()
{
    frmMain &w = m_window;
    w.cmdOK->setEnabled(true);
    w.indicator()->showReady();
    w.setPanel2({});
    w.reportInTray(QStringLiteral("Ready to go..."), w.imgKestrix);
    w.cmdOK->setEnabled(!m_box->document()->isEmpty());
}

void InputBox::txtHostName_GotFocus()
{
    QTextCursor cursor(m_box->document());
    cursor.setPosition(0);
    const int end = std::min(kSelectLength, m_box->document()->characterCount() - 1);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
}

void InputBox::optFindIp_Click()
{
    m_window.lblHostName->setText(QStringLiteral("Enter server addresses (e.g. www.MySite.com):"));
    setText({});
}

void InputBox::optFindDns_Click()
{
    m_window.lblHostName->setText(QStringLiteral("Enter ip addresses (e.g. 123.4.567.89):"));
    setText({});
}

bool InputBox::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the box itself, not through the window: the box still
    // gets events while the window is being taken apart.
    if (watched != m_box)
        return false;
    if (event->type() == QEvent::FocusIn) {
        txtHostName_GotFocus();
    } else if (event->type() == QEvent::KeyPress) {
        // Enter is the window's OK; a new line is typed with Ctrl+Enter.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                m_box->insertPlainText(QStringLiteral("\n"));
            else
                m_window.runDefaultButton();
            return true;
        }
    }
    return false;
}

} // namespace kestrix

#pragma once

#include "gui/app/WindowLock.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kestrix {

class AddPass;
class CommandHost;
class StatusIndicator;
struct Placer;

// The lines of a multi-line text box, split at line breaks only. An empty box
// has one (empty) line.
int ContaLinee(const QPlainTextEdit *box);
// Line `NumeroLinea`, counted from 1, cut to its first 1028 characters; a
// line past the last one is empty.
QString GetTextLine(const QPlainTextEdit *box, int NumeroLinea);

// The "&Add" tab: the two modes, the input box, OK and the indicator. OK
// runs the add pass over the box's lines; the window stays locked from the
// first line to the end of the last. Every change of the box puts the
// indicator back to "Ready to go..." and offers OK only while there is
// something to add.
class AddTab : public QWidget
{
    Q_OBJECT

public:
    explicit AddTab(CommandHost &host);
    ~AddTab() override;

    void setupUi(const Placer &tab);

    StatusIndicator *indicator() const { return m_indicator.get(); }
    // Enter: OK, when it is offered and the tab is in front.
    void runDefaultButton();
    void focusInput();

public slots:
    void cmdOK_Click();
    void txtHostName_Change();
    // Selects the whole text, so typing replaces the previous input.
    void txtHostName_GotFocus();
    void optFindIp_Click();
    void optFindDns_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSignals();
    bool isInFront() const;
    // Replaces the box's text. The change handling runs only when this
    // changes it, as for a change the user makes.
    void setText(const QString &text);
    AddPass &pass();
    void showWorking(int line, int lineCount, const QString &name);
    void found(const QString &answer);
    void notFound();
    void alreadyKnown(const QString &name);
    void finish();

    CommandHost &m_host;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *optFindIp = nullptr;
    QRadioButton *optFindDns = nullptr;
    QLabel *lblHostName = nullptr;
    QPlainTextEdit *txtHostName = nullptr;
    QPlainTextEdit *txtBckHostName = nullptr;
    QPushButton *cmdOK = nullptr;
    QFrame *Picture1 = nullptr;
    QLabel *lblAction = nullptr;
    std::unique_ptr<StatusIndicator> m_indicator;
    AddPass *m_pass = nullptr; // made on first use, after the resolver
    std::optional<WindowLock> m_lock;
};

} // namespace kestrix

#pragma once

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace kestrix {

class Prompter;
class Registry;
class Shell;

// The About box: the program's name and version, an invitation to write to
// its developers, their mail address and home page as links, and a button
// that starts the system's information program. It is made once and then
// only shown and hidden.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(Registry &registry, Shell &shell, Prompter &prompter, QWidget *parent = nullptr);

    // Starts the system's information program, or says that there is none.
    void StartSysInfo();

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *Label3 = nullptr;
    std::array<QFrame *, 3> Line1 = {};
    QPushButton *cmdOK = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblHomePage = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *lblEmail = nullptr;

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void lblEmail_Click();
    void lblHomePage_Click();
    // A link turns bright while the pointer is on it, and navy again once
    // the pointer is over the window's free area.
    void lblEmail_MouseMove();
    void lblHomePage_MouseMove();
    void Form_MouseMove();

protected:
    // Esc and the title bar's close button only hide the box, as OK does.
    void reject() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void Form_Load();
    void openLink(const QString &address);

    Registry &m_registry;
    Shell &m_shell;
    Prompter &m_prompter;
};

} // namespace kestrix

/*
 * Looks up the main window's controls by object name, and the tray menu's actions inside that
 * menu, so tests can press and read them. A control that is missing or of another type is a
 * non-fatal test failure, and its pointer stays null. Construction must happen after the window
 * has built its widgets and its tray menu.
 */
#pragma once

#include "gui/app/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kestrix::test {

// The main window's controls, found by their design names, as a test drives
// the window: each tab keeps its own controls to itself.
struct WindowControls
{
    // findChild searches all descendants, so a control nested in a tab page or group box is found
    // as well.
    explicit WindowControls(const QObject *window) : m_window(window)
    {
        find(cmdSave, "cmdSave");
        find(cmdReport, "cmdReport");
        find(cmdHelp, "cmdHelp");
        find(cmdAbout, "cmdAbout");
        find(cmdExit, "cmdExit");
        find(cmdOK, "cmdOK");
        find(cmdDelete, "cmdDelete");
        find(cmdVerify, "cmdVerify");
        find(cmdVerifyAll, "cmdVerifyAll");
        find(cmdApply, "cmdApply");
        find(cmdScanBookmarks, "cmdScanBookmarks");
        find(SSTab1, "SSTab1");
        find(StatusBar1, "StatusBar1");
        find(Timer1, "Timer1");
        find(Frame1, "Frame1");
        find(Frame2, "Frame2");
        find(Frame3, "Frame3");
        find(Frame4, "Frame4");
        find(optFindIp, "optFindIp");
        find(optFindDns, "optFindDns");
        find(lblHostName, "lblHostName");
        find(imgGray, "imgGray");
        find(imgGreen, "imgGreen");
        find(imgRed, "imgRed");
        find(imgYellow, "imgYellow");
        find(lblAction, "lblAction");
        find(lblExplorer, "lblExplorer");
        find(lblNetscape, "lblNetscape");
        find(Picture2, "Picture2");
        find(Picture3, "Picture3");
        find(txtHostName, "txtHostName");
        find(txtBckHostName, "txtBckHostName");
        find(Picture1, "Picture1");
        find(lstDns, "lstDns");
        find(chkTop, "chkTop");
        find(chkBackground, "chkBackground");
        find(chkShortcut, "chkShortcut");
        find(chkStartup, "chkStartup");
        find(txtExplorer, "txtExplorer");
        find(txtNetscape, "txtNetscape");
        find(cmdExplorer, "cmdExplorer");
        find(cmdNetscape, "cmdNetscape");
        find(lstBookmarks, "lstBookmarks");
        // The tray's menu is the window's, though not its child.
        const auto *main = qobject_cast<const frmMain *>(window);
        // qobject_cast gives null when the window is not a frmMain, which leaves the tray menu and
        // all its actions null.
        mnuPopup = main ? main->trayMenu() : nullptr;
        EXPECT_NE(mnuPopup, nullptr) << "mnuPopup";
        // Without a menu, the mnu* actions keep their null defaults; each of them is not reported
        // again.
        if (!mnuPopup)
            return;
        // From here on, find searches the menu. An action counts only if it is a QObject child of
        // the menu, not just added to it.
        m_window = mnuPopup;
        find(mnuOpen, "mnuOpen");
        find(mnuSave, "mnuSave");
        find(mnuReport, "mnuReport");
        find(mnuAbout, "mnuAbout");
        find(mnuHelp, "mnuHelp");
        find(mnuExit, "mnuExit");
    }

    // Every pointer starts null, so a failed lookup leaves it null. A test must not use it after
    // its EXPECT failure.
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdReport = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdAbout = nullptr;
    QPushButton *cmdExit = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdVerify = nullptr;
    QPushButton *cmdVerifyAll = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdScanBookmarks = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QRadioButton *optFindIp = nullptr;
    QRadioButton *optFindDns = nullptr;
    QLabel *lblHostName = nullptr;
    QLabel *imgGray = nullptr;
    QLabel *imgGreen = nullptr;
    QLabel *imgRed = nullptr;
    QLabel *imgYellow = nullptr;
    QLabel *lblAction = nullptr;
    QLabel *lblExplorer = nullptr;
    QLabel *lblNetscape = nullptr;
    QLabel *Picture2 = nullptr;
    QLabel *Picture3 = nullptr;
    QPlainTextEdit *txtHostName = nullptr;
    QPlainTextEdit *txtBckHostName = nullptr;
    QFrame *Picture1 = nullptr;
    QListView *lstDns = nullptr;
    QCheckBox *chkTop = nullptr;
    QCheckBox *chkBackground = nullptr;
    QCheckBox *chkShortcut = nullptr;
    QCheckBox *chkStartup = nullptr;
    QLineEdit *txtExplorer = nullptr;
    QLineEdit *txtNetscape = nullptr;
    QToolButton *cmdExplorer = nullptr;
    QToolButton *cmdNetscape = nullptr;
    QListWidget *lstBookmarks = nullptr;
    QMenu *mnuPopup = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuReport = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *mnuExit = nullptr;

private:
    template <typename T> void find(T *&control, const char *name)
    {
        // Both type and name must match: a control with this name but another class, such as
        // Picture1, which is a QFrame, counts as not found.
        control = m_window->findChild<T *>(QLatin1String(name));
        // EXPECT rather than ASSERT, so the constructor carries on and one run names every control
        // it could not find.
        EXPECT_NE(control, nullptr) << name;
    }

    // Not owned. It points at the window, then at the tray menu once construction reaches the
    // actions.
    const QObject *m_window;
};

} // namespace kestrix::test

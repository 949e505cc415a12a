#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTabWidget;
class QWidget;

namespace kestrix {

class HelpViewer;

// The help of the main window: the Help command, F1 on a control, and the
// help window they open, made the first time it is asked for and then kept.
class HelpCommand : public QObject
{
    Q_OBJECT

public:
    // `window` is what the controls are looked up in, `tabs` its tab control.
    HelpCommand(QWidget &window, const QTabWidget &tabs);
    ~HelpCommand() override;

    // The help file, in the program directory.
    void RegisterHelpFile(const QString &programDir);

    void showContents();
    // F1: the topic of the control that has the focus.
    void showContextHelp();
    // A help window opened from the program does not outlive it.
    void closeViewer();

    HelpViewer *viewer();
    HelpViewer *openViewer() const;
    // The help topic of a control: its own, else the nearest one of the
    // controls around it, else the contents.
    QString topicFor(const QWidget *control) const;

private:
    QWidget &m_window;
    const QTabWidget &m_tabs;
    QString m_programDir;
    QString m_helpFile;
    QPointer<HelpViewer> m_help;
};

} // namespace kestrix

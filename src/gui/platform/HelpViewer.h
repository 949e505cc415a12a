#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <optional>

class QUrl;

class QPushButton;
class QTextBrowser;

namespace kestrix {

// The program's help window. It shows the help file, an HTML page with one
// named anchor per topic, and is opened at its contents or at one topic.
// A help file that cannot be found or read is reported in the window itself.
class HelpViewer : public QWidget
{
    Q_OBJECT

public:
    // `name` is looked up in `dir` each time the window opens, by exact name
    // first, then without regard to case.
    HelpViewer(QString dir, QString name, QWidget *parent = nullptr);

    // The anchor of the contents page.
    static QString contentsTopic();

    // Brings the window up at the contents or at the topic `topic`; an
    // unknown topic leaves the page where it was.
    void showContents();
    void showTopic(const QString &topic);

    // The topic the window was last opened at.
    QString topic() const { return m_topic; }

    QTextBrowser *txtHelp = nullptr;
    QPushButton *cmdContents = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdForward = nullptr;

private:
    // The help file's address, read into the window unless it is there
    // already as it is now; nothing when it cannot be found or read.
    std::optional<QUrl> load();
    void showProblem(const QString &text);

    QString m_dir;
    QString m_name;
    QString m_topic;
    QString m_loadedPath;
    QDateTime m_loadedTime;
    qint64 m_loadedSize = -1;
};

} // namespace kestrix

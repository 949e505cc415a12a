#include "gui/platform/HelpViewer.h"

#include "base/platform/FileLookup.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrix {

HelpViewer::HelpViewer(QString dir, QString name, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dir(std::move(dir)), m_name(std::move(name))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Kestrix Help"));

    cmdContents = new QPushButton(QStringLiteral("&Contents"), this);
    cmdContents->setObjectName(QStringLiteral("cmdContents"));
    cmdBack = new QPushButton(QStringLiteral("&Back"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdForward = new QPushButton(QStringLiteral("&Forward"), this);
    cmdForward->setObjectName(QStringLiteral("cmdForward"));
    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    // Only the topics of the file itself are followed inside the window.
    txtHelp->setOpenExternalLinks(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdContents);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdForward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(txtHelp);

    cmdBack->setEnabled(false);
    cmdForward->setEnabled(false);
    connect(cmdContents, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(cmdBack, &QPushButton::clicked, txtHelp, &QTextBrowser::backward);
    connect(cmdForward, &QPushButton::clicked, txtHelp, &QTextBrowser::forward);
    connect(txtHelp, &QTextBrowser::backwardAvailable, cmdBack, &QPushButton::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, cmdForward, &QPushButton::setEnabled);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 36);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableSize()));
}

QString HelpViewer::contentsTopic()
{
    return QStringLiteral("contents");
}

void HelpViewer::showContents()
{
    showTopic(contentsTopic());
}

void HelpViewer::showTopic(const QString &topic)
{
    m_topic = topic;
    // Shown first, so the page is laid out at the window's width before it
    // is scrolled to the topic.
    show();
    raise();
    activateWindow();
    const std::optional<QUrl> file = load();
    if (!file)
        return;
    // The contents are the page's start, with its title. Each topic opened
    // is a step in the window's history, as a followed link is.
    QUrl target = *file;
    if (topic != contentsTopic())
        target.setFragment(topic);
    txtHelp->setSource(target, QTextDocument::HtmlResource);
    if (topic == contentsTopic())
        txtHelp->verticalScrollBar()->setValue(0);
}

std::optional<QUrl> HelpViewer::load()
{
    const QString path = findFileNoCase(m_dir, m_name);
    if (path.isEmpty()) {
        showProblem(QStringLiteral("The help file %1 could not be found.").arg(m_dir + u'/' + m_name));
        return std::nullopt;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const QFileInfo info(path);
    if (path != m_loadedPath || info.lastModified() != m_loadedTime || info.size() != m_loadedSize) {
        // The window only reads a page it is not showing already; a changed
        // file, or one back after a problem, is read afresh. It is tried
        // first, as the window itself would only show an empty page.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            showProblem(
                QStringLiteral("The help file %1 could not be read: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        // A page on show is read again in place; any other is read by the
        // caller's own step to its topic, so that the first topic opened
        // is the first place in the history, with nothing to go back to.
        if (txtHelp->source().adjusted(QUrl::RemoveFragment) == url)
            txtHelp->reload();
        m_loadedPath = path;
        m_loadedTime = info.lastModified();
        m_loadedSize = info.size();
    }
    return url;
}

void HelpViewer::showProblem(const QString &text)
{
    txtHelp->setHtml(QStringLiteral("<h2>Kestrix Help</h2><p>%1</p>").arg(text.toHtmlEscaped()));
    txtHelp->clearHistory();
    m_loadedPath.clear();
}

} // namespace kestrix

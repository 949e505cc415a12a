#include "MainWindowFixture.h"
#include "gui/app/HelpCommand.h"
#include "gui/platform/HelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace kestrix {
namespace {

const QString kShippedHelp = QStringLiteral(KESTRIX_DEMO_DIR "/kestrix.hlp");

// The named anchors of an HTML page, as the help window's document sees them.
QSet<QString> anchorsOf(const QTextDocument &document)
{
    QSet<QString> names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString &name : it.fragment().charFormat().anchorNames())
                names.insert(name);
    return names;
}

QTextBlock blockWithAnchor(const QTextDocument &document, const QString &name)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return block;
    return {};
}

class Help : public test::MainWindowFixture
{
protected:
    void withShippedHelp(const QString &name = QStringLiteral("kestrix.hlp"))
    {
        ASSERT_TRUE(QFile::copy(kShippedHelp, programDir.filePath(name)));
    }

    HelpViewer *viewer() const { return window->findChild<HelpCommand *>()->openViewer(); }

    // The line of the page at the top of the help window, or, when the page
    // cannot scroll that far, the topic is at least in view.
    void expectTopicInView(const QString &topic)
    {
        ASSERT_NE(viewer(), nullptr);
        EXPECT_TRUE(viewer()->isVisible());
        EXPECT_EQ(viewer()->topic(), topic);
        QTextBrowser *page = viewer()->txtHelp;
        const QTextBlock block = blockWithAnchor(*page->document(), topic);
        ASSERT_TRUE(block.isValid()) << topic.toStdString();
        const QScrollBar *bar = page->verticalScrollBar();
        const int top =
            int(page->document()->documentLayout()->blockBoundingRect(block).top()) - bar->value();
        // The page's own margin may lie above the first topic.
        if (bar->value() < bar->maximum())
            EXPECT_TRUE(top >= -1 && top <= 2 * int(page->document()->documentMargin()))
                << topic.toStdString() << " starts the page, not " << top;
        else
            EXPECT_TRUE(top >= 0 && top < page->viewport()->height()) << topic.toStdString() << " in view";
    }
};

// Every control that can take the focus has a topic of its own, and the
// help file shipped with the program holds each of them.
TEST_F(Help, EveryControlHasItsTopicInTheShippedFile)
{
    QFile file(kShippedHelp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    const QSet<QString> anchors = anchorsOf(document);
    EXPECT_TRUE(anchors.contains(HelpViewer::contentsTopic()));

    start();
    int controls = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || w->isHidden() || !w->isEnabledTo(window.get()))
            continue;
        ++controls;
        const QString topic = window->findChild<HelpCommand *>()->topicFor(w);
        EXPECT_NE(topic, HelpViewer::contentsTopic()) << w->objectName().toStdString() << " has no topic";
        EXPECT_TRUE(anchors.contains(topic)) << topic.toStdString() << " is not in the help file";
    }
    EXPECT_GE(controls, 20);
    for (int tab = 0; tab < ui().SSTab1->count(); ++tab) {
        ui().SSTab1->setCurrentIndex(tab);
        EXPECT_TRUE(anchors.contains(window->findChild<HelpCommand *>()->topicFor(ui().SSTab1->tabBar())));
    }
}

TEST_F(Help, F1OpensTheTopicOfTheFocusedControl)
{
    withShippedHelp();
    start();
    ASSERT_TRUE(showActive());
    struct Case
    {
        int tab;
        QWidget *control;
        const char *topic;
    };
    const Case cases[] = {
        {0, ui().txtHostName, "txtHostName"},
        {1, ui().cmdVerifyAll, "cmdVerifyAll"},
        {2, ui().chkBackground, "chkBackground"},
        {3, ui().SSTab1->tabBar(), "tabBookmarks"},
        {3, ui().cmdExit, "cmdExit"},
        {0, ui().cmdOK, "cmdOK"},
    };
    for (const Case &c : cases) {
        ui().SSTab1->setCurrentIndex(c.tab);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        c.control->setFocus();
        QTest::keyClick(window.get(), Qt::Key_F1);
        expectTopicInView(QLatin1String(c.topic));
        // The first topic opened is the first place the window has been.
        EXPECT_EQ(viewer()->cmdBack->isEnabled(), &c != &cases[0]) << c.topic;
    }
    // The program's own icon, not the window manager's placeholder.
    EXPECT_EQ(viewer()->windowIcon().cacheKey(), window->windowIcon().cacheKey());
}

// The help on the system's hosts file tells of the helper and its password
// dialog, and never to run the window as root.
TEST(ShippedHelp, TellsOfTheHelperNeverOfRunningTheWindowAsRoot)
{
    QFile file(kShippedHelp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(help.contains("kestrix-hosts-helper"));
    EXPECT_TRUE(help.contains("password dialog"));
    EXPECT_FALSE(help.contains("sudo -E"));
    EXPECT_FALSE(help.contains("root shell"));
}

TEST_F(Help, HelpAndItsMenuEntryOpenTheContents)
{
    withShippedHelp(QStringLiteral("Kestrix.HLP"));
    start();
    ui().cmdHelp->click();
    expectTopicInView(HelpViewer::contentsTopic());
    EXPECT_EQ(viewer()->txtHelp->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(viewer()->txtHelp->toPlainText().contains(QStringLiteral("Verify All")));

    viewer()->showTopic(QStringLiteral("settings"));
    viewer()->hide();
    ui().mnuHelp->trigger();
    expectTopicInView(HelpViewer::contentsTopic());
}

// The contents' links lead to their topics inside the window, and Back and
// Forward go between the places seen.
TEST_F(Help, ContentsLinksLeadToTheirTopicsAndBack)
{
    withShippedHelp();
    start();
    ui().cmdHelp->click();
    HelpViewer *help = viewer();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->cmdBack->isEnabled());
    QTextBrowser *page = help->txtHelp;
    const QString text = page->toPlainText();

    page->setFocus();
    // Tab to the link of the settings topic, then Enter, as the keyboard follows a link.
    for (int i = 0; i < 200 && page->textCursor().charFormat().anchorHref() != "#settings"; ++i)
        QTest::keyClick(page, Qt::Key_Tab);
    ASSERT_EQ(page->textCursor().charFormat().anchorHref(), "#settings");
    const int linkAt = page->verticalScrollBar()->value();
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(page->toPlainText(), text) << "the same page, not loaded again";
    const QTextBlock settings = blockWithAnchor(*page->document(), QStringLiteral("settings"));
    const auto topOf = [&](const QTextBlock &block) {
        return int(page->document()->documentLayout()->blockBoundingRect(block).top()) -
               page->verticalScrollBar()->value();
    };
    EXPECT_LE(std::abs(topOf(settings)), 2 * int(page->document()->documentMargin()));
    EXPECT_TRUE(help->cmdBack->isEnabled());

    help->cmdBack->click();
    EXPECT_EQ(page->verticalScrollBar()->value(), linkAt) << "back where the link was followed";
    EXPECT_TRUE(help->cmdForward->isEnabled());
    help->cmdForward->click();
    EXPECT_LE(std::abs(topOf(settings)), 2 * int(page->document()->documentMargin()));
}

TEST_F(Help, AMissingHelpFileIsReportedInTheHelpWindow)
{
    start();
    ui().cmdHelp->click();
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(viewer()->isVisible());
    EXPECT_EQ(viewer()->txtHelp->toPlainText().simplified(),
              QStringLiteral("Kestrix Help The help file %1/kestrix.hlp could not be found.")
                  .arg(programDir.path()));
    EXPECT_TRUE(prompter.boxes().isEmpty()) << "the program itself reports nothing";

    // Put in place later, it is found the next time the window opens; gone
    // again, it is reported again; and back, it is read afresh.
    withShippedHelp();
    ui().cmdHelp->click();
    expectTopicInView(HelpViewer::contentsTopic());
    ASSERT_TRUE(QFile::remove(programDir.filePath(QStringLiteral("kestrix.hlp"))));
    ui().cmdHelp->click();
    EXPECT_TRUE(viewer()->txtHelp->toPlainText().contains(QStringLiteral("could not be found")));
    withShippedHelp();
    ui().cmdHelp->click();
    expectTopicInView(HelpViewer::contentsTopic());
    EXPECT_FALSE(viewer()->txtHelp->toPlainText().contains(QStringLiteral("could not be found")));
}

TEST_F(Help, AHelpFileChangedMeanwhileIsReadAfresh)
{
    const QString path = programDir.filePath(QStringLiteral("kestrix.hlp"));
    test::writeFile(path, "<h1><a name=\"contents\">Old help</a></h1>");
    start();
    ui().cmdHelp->click();
    EXPECT_EQ(viewer()->txtHelp->toPlainText(), "Old help");
    test::writeFile(path, "<h1><a name=\"contents\">New help, longer</a></h1>");
    ui().cmdHelp->click();
    EXPECT_EQ(viewer()->txtHelp->toPlainText(), "New help, longer");
}

TEST_F(Help, ExitClosesTheHelpWindow)
{
    withShippedHelp();
    start();
    ui().cmdHelp->click();
    ASSERT_TRUE(viewer()->isVisible());
    ui().cmdExit->click();
    EXPECT_EQ(quit->count(), 1);
    EXPECT_FALSE(viewer()->isVisible());
}

} // namespace
} // namespace kestrix

// Every window as a dark theme and a screen reader meet it: text that reads
// on its background, and controls that say what they are.

#include "app/MainWindowFixture.h"
#include "gui/about/frmAbout.h"
#include "gui/app/frmSplash.h"
#include "gui/maintain/frmReport.h"
#include "gui/widgets/Colours.h"

#include <QAccessible>
#include <QLabel>
#include <QTabWidget>
#include <map>

namespace kestrix {
namespace {

// A light palette, Qt's own, and a dark one as Breeze Dark gives it.
QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
    dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    dark.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    dark.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    dark.setColor(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::ToolTipText, QColor(0xfc, 0xfc, 0xfc));
    return dark;
}

TEST(Colours, ContrastAndItsReadableColour)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    const QColor navy(0x00, 0x00, 0x80), darkRed(128, 0, 0);
    const QColor lightGrey(0xef, 0xef, 0xef), darkGrey(0x2a, 0x2e, 0x32);
    // Where the design's colour reads, it is kept as it is.
    EXPECT_EQ(readableColour(navy, lightGrey, Qt::black), navy);
    // On a dark background it is lightened only as far as it must be, and
    // stays a blue or a red rather than the text's white.
    for (const QColor &design : {navy, darkRed}) {
        const QColor readable = readableColour(design, darkGrey, QColor(0xfc, 0xfc, 0xfc));
        EXPECT_GE(contrastRatio(readable, darkGrey), kReadableContrast);
        EXPECT_LT(contrastRatio(readable, darkGrey), kReadableContrast + 1.5);
        EXPECT_NE(readable.hue(), -1) << "not a grey";
    }
    // A palette whose own text does not read gets that text, as every label does.
    EXPECT_EQ(readableColour(navy, QColor(0x80, 0x80, 0x80), QColor(0x90, 0x90, 0x90)),
              QColor(0x90, 0x90, 0x90));
}

class ReadableWindows : public test::MainWindowFixture
{
protected:
    void TearDown() override
    {
        test::MainWindowFixture::TearDown();
        QApplication::setPalette(lightPalette());
    }

    // The main window with every tab laid out, the About box, the report
    // window, the progress window and the splash, made under `palette`.
    std::vector<QWidget *> windowsUnder(const QPalette &palette)
    {
        QApplication::setPalette(palette);
        start();
        m_progress = std::make_unique<FrmPercent>();
        m_splash = std::make_unique<frmSplash>();
        return {window.get(), window->aboutWindow(), window->reportWindow(), m_progress.get(),
                m_splash.get()};
    }

    // Runs `check` on each window, and on the main window once for each tab
    // in front, as only the tab in front is on screen.
    void forEachView(const std::vector<QWidget *> &windows, const std::function<void(QWidget *)> &check)
    {
        for (QWidget *shown : windows) {
            SCOPED_TRACE(shown->objectName().toStdString());
            shown->show();
            auto *tabs = shown->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
            for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
                if (tabs) {
                    tabs->setCurrentIndex(tab);
                    SCOPED_TRACE(tabs->tabText(tab).toStdString());
                }
                check(shown);
            }
            shown->hide();
        }
    }

    std::unique_ptr<FrmPercent> m_progress;
    std::unique_ptr<frmSplash> m_splash;
};

TEST_F(ReadableWindows, EveryLabelReadsOnItsBackgroundInALightAndADarkPalette)
{
    for (const auto &[name, palette] :
         {std::pair{"light", lightPalette()}, std::pair{"dark", darkPalette()}}) {
        SCOPED_TRACE(name);
        forEachView(windowsUnder(palette), [](QWidget *shown) {
            for (const QLabel *label : shown->findChildren<QLabel *>()) {
                if (label->text().isEmpty() || !label->isVisibleTo(shown))
                    continue;
                const QWidget *under = label->autoFillBackground() ? label : label->parentWidget();
                const double contrast = contrastRatio(label->palette().color(QPalette::WindowText),
                                                      under->palette().color(QPalette::Window));
                EXPECT_GE(contrast, kReadableContrast) << label->objectName().toStdString();
            }
        });
        m_progress.reset();
        m_splash.reset();
        window.reset();
    }
}

// What a screen reader says of every control the keyboard reaches: a name,
// and a description that is its own in its window.
TEST_F(ReadableWindows, EveryControlHasANameAndItsOwnDescription)
{
    const std::set<QAccessible::Role> controls = {
        QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::EditableText,
        QAccessible::List,       QAccessible::ComboBox, QAccessible::PageTab,     QAccessible::SpinBox};
    forEachView(windowsUnder(lightPalette()), [&](QWidget *shown) {
        std::map<QString, QString> describedBy; // description -> the control that has it
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            if (!node || node->state().invisible)
                return;
            if (controls.contains(node->role())) {
                const QString what =
                    node->object() ? node->object()->objectName() : node->text(QAccessible::Name);
                EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty()) << what.toStdString();
                const QString description = node->text(QAccessible::Description);
                if (!description.isEmpty()) {
                    const auto [it, isNew] = describedBy.emplace(description, what);
                    EXPECT_TRUE(isNew) << what.toStdString() << " is described as "
                                       << it->second.toStdString() << " is: " << description.toStdString();
                }
            }
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(shown));
    });
}

} // namespace
} // namespace kestrix

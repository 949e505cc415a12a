#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace kestrix {

class CommandHost;
class FrmPercent;
class LookupPass;

// The progress of a long pass, made by the command that runs it. In
// background mode the window goes to the tray and the tray tip follows the
// pass; the progress dialog, with its Abort that can stop the pass, shows
// whenever the window is on screen. close() brings the window back from the
// tray and discards the dialog; the value of the bar stays readable after it.
class PassProgress : public QObject
{
    Q_OBJECT

public:
    PassProgress(CommandHost &host, LookupPass &pass, const QString &caption, const QString &ownerTag,
                 QObject *parent = nullptr);
    ~PassProgress() override;

    void close();

    // The dialog, until close(); made also in background mode, where it
    // shows only once the window is back on screen.
    FrmPercent *dialog() const;
    // The bar's value, 0 to 100: the share of the pass done before the item in hand.
    double value() const { return m_value; }

private:
    // The item in hand, counted against its `total` items, in the tray tip
    // or in the dialog; once it is done, the bar shows the share of the pass
    // before it.
    //
    // A fast line brings thousands of answers a second, far more than anyone
    // can read: the item is shown once per turn of the event loop, the last
    // one that turn started, as laying out its texts costs more than its
    // look-up.
    void showItem(qsizetype item, qsizetype total, const QString &name);
    void showItemNow();
    void showDone(qsizetype item, qsizetype total);
    // Abort: the pass is held while the user answers; No stops it.
    void abort();
    void showDialog();
    static bool isOnScreen(const QWidget *window);
    // Watches the main window in background mode for its coming back.
    bool eventFilter(QObject *watched, QEvent *event) override;

    CommandHost &m_host;
    LookupPass &m_pass;
    QPointer<FrmPercent> m_dialog;
    double m_value = 0;
    struct Item
    {
        QString name;
        qsizetype item = 0;
        qsizetype total = 0;
    };
    std::optional<Item> m_itemToShow; // on its way to showItemNow
};

} // namespace kestrix

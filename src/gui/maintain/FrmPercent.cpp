#include "gui/maintain/FrmPercent.h"

#include "gui/widgets/Layout.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace kestrix {

// The dialog belongs to no window: the main window is disabled while a pass
// runs, and a child window would be disabled with it, Abort included.
FrmPercent::FrmPercent() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setupUi();
    connect(cmdAbort, &QPushButton::clicked, this, &FrmPercent::cmdAbort_Click);
}

void FrmPercent::setupUi()
{
    const Twips &tw = Twips::standard();
    const Placer top{tw};
    setObjectName(QStringLiteral("FrmPercent"));
    setWindowTitle(QStringLiteral("Verifying all entries - Please wait..."));

    Frame1 =
        top.at(named(new QGroupBox(QStringLiteral("Server 1 of 1"), this), "Frame1"), 240, 240, 4575, 1215);
    // The layout counts from the frame's top edge; its title takes the first line.
    const Placer inFrame{tw, std::min(0, tw.y(120) - Frame1->contentsRect().top())};
    lblProcessing = inFrame.at(named(new QLabel(QStringLiteral("Processing: "), Frame1), "lblProcessing"),
                               1380, 360, 870, 195);
    lblHostName =
        inFrame.at(named(new QLabel(QStringLiteral("test"), Frame1), "lblHostName"), 2280, 360, 255, 195);
    if (lblHostName->x() <= lblProcessing->geometry().right())
        lblHostName->move(lblProcessing->geometry().right() + 1, lblHostName->y());

    PrbVerAll = top.at(named(new QProgressBar(this), "PrbVerAll"), 480, 960, 4095, 255);
    PrbVerAll->setRange(0, 100);
    PrbVerAll->setValue(0);
    PrbVerAll->setTextVisible(false);

    cmdAbort = top.at(button(this, "cmdAbort", QStringLiteral("&Abort"),
                             QStringLiteral("Aborts verifying all entries in the Hosts database")),
                      1920, 1680, 1215, 375);
    cmdAbort->setDefault(true);
    cmdAbort->setAutoDefault(true);

    const QRect inside = childrenRect();
    setFixedSize(QSize(tw.x(5040), tw.y(2244)).expandedTo(QSize(inside.right() + 1, inside.bottom() + 1)));
    move(tw.x(2988), tw.y(2772));
}

// A long name loses its middle, where names differ least, to the frame's
// edge; the tooltip has it whole.
void FrmPercent::setHostName(const QString &name)
{
    const int room = Frame1->contentsRect().right() + 1 - lblHostName->x();
    lblHostName->setText(lblHostName->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    lblHostName->setToolTip(name);
    lblHostName->adjustSize();
    lblHostName->resize(std::min(lblHostName->width(), room), lblHostName->height());
}

void FrmPercent::showProgress(double value)
{
    PrbVerAll->setValue(int(std::clamp(value, 0.0, 100.0)));
}

void FrmPercent::cmdAbort_Click()
{
    emit abortRequested();
}

void FrmPercent::reject() {}

void FrmPercent::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace kestrix

#include "gui/maintain/frmReport.h"

#include "base/maintain/ReportData.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Layout.h"
#include "gui/widgets/ListHelpers.h"
#include "gui/widgets/UniformListView.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <utility>

namespace kestrix {

namespace {

const QColor darkGreen(0, 64, 0);
const QColor darkRed(128, 0, 0);

// The layout's margins: the gap it leaves between controls and at the
// window's right and bottom edges.
constexpr int gapTwips = 108;

// One of the report's lists as a model. It holds nothing of its own: the
// view asks the data for the rows it paints, and the data's signals say
// where each name goes in. While the window is hidden it follows nothing (a
// pass may add a hundred thousand names that nobody sees) and shows the
// rows it last told its view of; it catches up at once when shown.
class ReportListModel : public QAbstractListModel
{
public:
    ReportListModel(const ReportData &data, ReportData::List list, QObject *parent)
        : QAbstractListModel(parent), m_data(data), m_list(list)
    {
        connect(&data, &ReportData::aboutToAppend, this, [this](ReportData::List list, qsizetype row) {
            if (m_following && list == m_list)
                beginInsertRows({}, int(row), int(row));
        });
        connect(&data, &ReportData::appended, this, [this](ReportData::List list) {
            if (m_following && list == m_list) {
                ++m_rows;
                endInsertRows();
            }
        });
    }

    void follow(bool following)
    {
        if (following == m_following)
            return;
        if (following) {
            beginResetModel();
            m_rows = m_data.count(m_list);
            m_following = true;
            endResetModel();
        } else {
            m_following = false;
        }
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return m_data.name(m_list, index.row());
    }

private:
    const ReportData &m_data;
    const ReportData::List m_list;
    bool m_following = false;
    qsizetype m_rows = 0; // the rows the view knows of
};

} // namespace

frmReport::frmReport(const ReportData &data, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_data(data)
{
    setupUi();

    for (ReportData::List list : {ReportData::List::Add, ReportData::List::NotFound, ReportData::List::Verify,
                                  ReportData::List::Delete}) {
        QListView *view = listFor(list);
        auto *model = new ReportListModel(m_data, list, view);
        model->follow(true);
        view->setModel(model);
        tipShowsItemUnderMouse(view);
    }
    connect(cmdDone, &QPushButton::clicked, this, &frmReport::cmdDone_Click);

    showTotals();
}

void frmReport::setupUi()
{
    const Twips &tw = Twips::standard();
    const Placer top{tw};
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Report"));

    Frame1 = top.at(named(new QGroupBox(QStringLiteral("Add"), this), "Frame1"), 120, 120, 4452, 2172);
    Frame2 = top.at(named(new QGroupBox(QStringLiteral("Edit"), this), "Frame2"), 120, 2400, 4452, 2172);
    // A frame's title takes its first line here, where the layout set the
    // pictures; everything inside comes down below it.
    const Placer inFrame{tw, std::min(0, tw.y(120) - Frame1->contentsRect().top())};

    const auto column = [&](QGroupBox *frame, const char *pictureName, QPixmap (*picture)(int),
                            int pictureLeft, const char *captionName, const QString &caption, int captionLeft,
                            int captionWidth, const char *totalName, int totalLeft, const char *listName,
                            int listLeft, const QColor &colour, QLabel *&img, QLabel *&lbl, QLabel *&tot,
                            QListView *&lst) {
        lbl = inFrame.at(named(new QLabel(caption, frame), captionName), captionLeft, 240, captionWidth, 192);
        tot =
            inFrame.at(named(new QLabel(QStringLiteral("None"), frame), totalName), totalLeft, 240, 396, 192);
        setTextColour(lbl, colour);
        setTextColour(tot, colour);
        lst = inFrame.at(named(new UniformListView(frame), listName), listLeft, 480, 2052, 1584);
        // A screen reader names the list by its caption ("Servers added").
        lst->setAccessibleName(caption.trimmed().chopped(1));
        // The layout's pictures reach a little into the caption and the
        // list; they give up that strip rather than cover them.
        img = named(new QLabel(frame), pictureName);
        QRect r = tw.rect(pictureLeft, 120, 384, 384).translated(0, -inFrame.yShift);
        r.setWidth(std::min(r.width(), lbl->x() - r.x()));
        r.setHeight(std::min(r.height(), lst->y() - r.y()));
        img->setGeometry(r);
        img->setAlignment(Qt::AlignCenter);
        img->setPixmap(picture(std::min(r.width(), r.height())));
    };
    column(Frame1, "imgAdd", Icons::added, 120, "lblAdd", QStringLiteral("Servers added: "), 492, 1152,
           "lblTotAdd", 1644, "lstAdd", 120, darkGreen, imgAdd, lblAdd, lblTotAdd, lstAdd);
    column(Frame1, "imgNotFound", Icons::notFound, 2280, "lblNotFound", QStringLiteral("Servers not found: "),
           2652, 1320, "lblTotNotFound", 3972, "lstNotFound", 2280, darkRed, imgNotFound, lblNotFound,
           lblTotNotFound, lstNotFound);
    column(Frame2, "imgVerified", Icons::verified, 120, "lblVerified", QStringLiteral("Servers verified: "),
           492, 1200, "lblTotVerified", 1692, "lstVerify", 120, darkGreen, imgVerified, lblVerified,
           lblTotVerified, lstVerify);
    column(Frame2, "imgDeleted", Icons::deleted, 2160, "lblDeleted", QStringLiteral("Servers deleted: "),
           2532, 1224, "lblTotDeleted", 3756, "lstDelete", 2280, darkRed, imgDeleted, lblDeleted,
           lblTotDeleted, lstDelete);

    lblKept = top.at(named(new QLabel(this), "lblKept"), 120, 4680, 4452, 192);
    lblKept->setWordWrap(true);
    lblKept->hide();

    cmdDone = top.at(button(this, "cmdDone", QStringLiteral("&Cancel"), QStringLiteral("Close tihs window")),
                     4680, 240, 1095, 375);
    cmdDone->setDefault(true);

    resize(tw.x(5868), tw.y(4680));
    fitToContents();
    move(tw.x(3648), tw.y(2100));
}

void frmReport::fitToContents()
{
    const Twips &tw = Twips::standard();
    struct Column
    {
        QLabel *picture;
        QLabel *caption;
        QLabel *total;
        QListView *list;
    };
    const std::pair<QGroupBox *, std::array<Column, 2>> frames[] = {
        {Frame1,
         {{{imgAdd, lblAdd, lblTotAdd, lstAdd}, {imgNotFound, lblNotFound, lblTotNotFound, lstNotFound}}}},
        {Frame2,
         {{{imgVerified, lblVerified, lblTotVerified, lstVerify},
           {imgDeleted, lblDeleted, lblTotDeleted, lstDelete}}}}};

    // Captions and totals have grown to their text (a total grows with its
    // number); whatever stood after them makes way.
    int framesWidth = 0;
    for (const auto &[frame, columns] : frames) {
        for (const Column &c : columns) {
            c.total->resize(c.total->size().expandedTo(c.total->sizeHint()));
            const QRect caption = c.caption->geometry();
            if (c.total->x() <= caption.right())
                c.total->move(caption.right() + 1, c.total->y());
            const int headerBottom = std::max(caption.bottom(), c.total->geometry().bottom());
            if (c.list->y() <= headerBottom)
                c.list->move(c.list->x(), headerBottom + 1);
        }
        // The right-hand column moves over as a whole, clear of anything on
        // the left it would now cover.
        const auto widgets = [](const Column &c) {
            return std::array<QWidget *, 4>{c.picture, c.caption, c.total, c.list};
        };
        int overlap = 0;
        for (QWidget *l : widgets(columns[0]))
            for (QWidget *r : widgets(columns[1]))
                if (l->geometry().intersects(r->geometry()))
                    overlap = std::max(overlap, l->geometry().right() + 1 - r->x());
        if (overlap > 0)
            for (QWidget *r : widgets(columns[1]))
                r->move(r->x() + overlap + tw.x(gapTwips), r->y());
        const QRect inside = frame->childrenRect();
        frame->resize(frame->size().expandedTo(
            QSize(inside.right() + 1 + tw.x(120), inside.bottom() + 1 + tw.y(gapTwips))));
        framesWidth = std::max(framesWidth, frame->width());
    }
    // The two frames stay one above the other, as wide as each other.
    Frame1->resize(framesWidth, Frame1->height());
    Frame2->resize(framesWidth, Frame2->height());
    if (Frame2->y() <= Frame1->geometry().bottom())
        Frame2->move(Frame2->x(), Frame1->geometry().bottom() + 1 + tw.y(gapTwips));
    if (cmdDone->x() <= Frame1->geometry().right())
        cmdDone->move(Frame1->geometry().right() + 1 + tw.x(gapTwips), cmdDone->y());
    // What verify left alone, under the frames and as wide as they are.
    lblKept->setGeometry(Frame2->x(), Frame2->geometry().bottom() + 1 + tw.y(gapTwips), framesWidth,
                         lblKept->heightForWidth(framesWidth));

    // Hidden children (the note, while there is none) take no room.
    const QRect inside = childrenRect();
    setFixedSize(
        size().expandedTo(QSize(inside.right() + 1 + tw.x(gapTwips), inside.bottom() + 1 + tw.y(gapTwips))));
}

void frmReport::showTotals()
{
    const auto total = [](qint64 count) {
        return count > 0 ? QString::number(count) : QStringLiteral("None");
    };
    lblTotAdd->setText(total(m_data.intTotAdd()));
    lblTotNotFound->setText(total(m_data.intTotNotFound()));
    lblTotVerified->setText(total(m_data.intTotVerify()));
    lblTotDeleted->setText(total(m_data.intTotDelete()));
    const QStringList kept = m_data.keptLines();
    lblKept->setText(kept.join(u'\n'));
    lblKept->setVisible(!kept.isEmpty());
    fitToContents();
}

QListView *frmReport::listFor(ReportData::List list) const
{
    switch (list) {
    case ReportData::List::Add:
        return lstAdd;
    case ReportData::List::NotFound:
        return lstNotFound;
    case ReportData::List::Verify:
        return lstVerify;
    case ReportData::List::Delete:
        return lstDelete;
    }
    return lstAdd;
}

void frmReport::showEvent(QShowEvent *event)
{
    followData(true);
    QDialog::showEvent(event);
}

void frmReport::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    followData(false);
}

void frmReport::followData(bool following)
{
    for (QListView *view : {lstAdd, lstNotFound, lstVerify, lstDelete})
        static_cast<ReportListModel *>(view->model())->follow(following);
}

void frmReport::cmdDone_Click()
{
    // Only hidden: the lists keep their names for the next time it is shown.
    hide();
}

void frmReport::reject()
{
    cmdDone_Click();
}

void frmReport::closeEvent(QCloseEvent *event)
{
    // Ignored, so nothing of Qt's own closing (deleting the window, quitting
    // on the last window) can touch it.
    event->ignore();
    cmdDone_Click();
}

} // namespace kestrix

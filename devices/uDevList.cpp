/*
 * Shows the found devices as rows with a tick and a picture, and keeps the device flags in step
 * with the ticks. Devices arriving through OnDevFound are queued and turned into rows together by
 * FlushPending. A tick changes through SetChecked, which passes it on to OnItemCheckChanged for
 * the device flag, the picture, the caption and selectionChanged; answers to a save only change
 * the picture. Rows hold plain pointers to devices owned elsewhere, so ClearRows has to run before
 * those devices are deleted.
 */
#include "devices/uDevList.h"

#include "base/uPingHost.h"
#include "devices/uDevMenu.h"
#include "devices/uSweepBar.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "transport/uSendIntf.h"
#include "ui/uDevResStr.h"
#include "ui/uIcons.h"
#include "ui/uNamed.h"
#include "ui/uResStrings.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The device pointer, kept as an integer on column 0 and read back by DevOfItem.
constexpr int CDeviceRole = Qt::UserRole;
// The tick the code decides by; the check state of the Sel cell only repeats it for display, and
// SetChecked keeps the two equal.
constexpr int CCheckRole = Qt::UserRole + 1;
// The number of the picture shown, kept because icons cannot be compared usefully; SetPicture uses
// it to skip needless changes.
constexpr int CPictureRole = Qt::UserRole + 2;
constexpr int CFindFieldWidth = 117;
// Cell padding left and right of a text, and the least width of the (eliding) name column.
constexpr int CCellPadding = 12;
constexpr int CMinNameWidth = 64;
// The widest texts of the fixed columns: they are sized once for these, not to their rows (a
// thousand rows would be measured at every change), and names elide.
const char *const CWidestIp = "255.255.255.255";
const char *const CWidestMac = "DDDDDDDDDDDD";
const char *const CWidestVer = "V8.88.88";

QToolButton *MakeButton(QWidget *AParent, const QString &AsName, const QString &AsCaption)
{
    auto *button = Named(new QToolButton(AParent), AsName);
    button->setText(AsCaption);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Any value other than selected and save failed gets the unselected picture.
QIcon PictureIcon(int AiPicture)
{
    switch (AiPicture) {
    case TDevListPane::rpSelected:
        return OwnIcon(QStringLiteral("dev-selected"));
    case TDevListPane::rpSaveFailed:
        return OwnIcon(QStringLiteral("dev-savefail"));
    default:
        return OwnIcon(QStringLiteral("dev-unselected"));
    }
}

// The Sel cell carries its tick as a check state, for screen readers; the row picture shows it,
// and a click on the cell is the list's own (a check box painted or toggled here would double it).
class TSelCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class sets the check box feature because the cell has a check state, so it can be
    // removed only after that call.
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        AOption->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
    // The base class would toggle the check state of a checkable item on a click or the space key,
    // past SetChecked and so without the device learning of it.
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &,
                     const QModelIndex &) override
    {
        return false;
    }
};

// Changes the visible state alone; the stored tick and the device flag are the business of
// SetChecked.
void ShowCheckState(QTreeWidgetItem *AItem, bool AbChecked)
{
    AItem->setCheckState(TDevListPane::lcSel, AbChecked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Both functions are called anew at each use and their results tested for null, so the current
// send object or log may change or be absent during the life of the pane.
TDevListPane::TDevListPane(std::function<ISend *()> ACurrentSend,
                           std::function<TRichEditCtrl *()> AMainLog, QWidget *AParent)
    : QGroupBox(QStringLiteral("设备列表"), AParent), FCurrentSend(std::move(ACurrentSend)),
      FMainLog(std::move(AMainLog))
{
    Named(this, QStringLiteral("cxGroupBoxDevs"));

    RzToolbarOprtDevs = Named(new QToolBar(this), QStringLiteral("RzToolbarOprtDevs"));
    RzToolbarOprtDevs->setIconSize(QSize(16, 16));
    cxTextEditPos = Named(new QLineEdit(this), QStringLiteral("cxTextEditPos"));
    cxTextEditPos->setPlaceholderText(QStringLiteral("Find device ..."));
    cxTextEditPos->setFixedWidth(CFindFieldWidth);
    cxTextEditPos->setClearButtonEnabled(true);
    cxButtonFindNext = MakeButton(this, QStringLiteral("cxButtonFindNext"), QString());
    cxButtonFindNext->setIcon(VantaIcon(QStringLiteral("go-down"), QStringLiteral("find-next")));
    cxButtonClearLvDevs =
        MakeButton(this, QStringLiteral("cxButtonClearLvDevs"), QStringLiteral("清空列表"));
    cxButtonClearLvDevs->setIcon(VantaIcon(QStringLiteral("edit-clear-all"), "clear"));
    QFont bold = cxButtonClearLvDevs->font();
    bold.setBold(true);
    cxButtonClearLvDevs->setFont(bold);
    RzToolbarOprtDevs->addWidget(cxTextEditPos);
    RzToolbarOprtDevs->addWidget(cxButtonFindNext);
    FSweepBar = new TSweepBar(this);
    // A widget in a tool bar is shown and hidden through the action that addWidget returns, so the
    // action is kept and not just the bar.
    FSweepBarAction = RzToolbarOprtDevs->addWidget(FSweepBar);
    FSweepBarAction->setVisible(false);
    connect(FSweepBar, &TSweepBar::runningChanged, this, [this](bool AbRunning) {
        // The keyboard stays in the list when the Stop button it was on goes away.
        const bool onBar = FSweepBar->isAncestorOf(focusWidget());
        // The focus was looked up before this line, as hiding the bar takes the focus away from
        // its button.
        FSweepBarAction->setVisible(AbRunning);
        if (onBar && !AbRunning)
            cxListViewDevs->setFocus();
    });
    // An empty widget that takes the spare width and so pushes the clear button to the right end.
    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    RzToolbarOprtDevs->addWidget(spacer);
    RzToolbarOprtDevs->addWidget(cxButtonClearLvDevs);

    cxListViewDevs = Named(new QTreeWidget(this), QStringLiteral("cxListViewDevs"));
    cxListViewDevs->setRootIsDecorated(false);
    cxListViewDevs->setUniformRowHeights(true);
    cxListViewDevs->setSelectionMode(QAbstractItemView::SingleSelection);
    cxListViewDevs->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxListViewDevs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxListViewDevs->setIconSize(QSize(32, 32));
    cxListViewDevs->setFrameShape(QFrame::NoFrame);
    cxListViewDevs->setToolTip(QStringLiteral("右键点击设备"));
    cxListViewDevs->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view does not own its delegates; the tree is given as parent so that it deletes this one.
    cxListViewDevs->setItemDelegateForColumn(lcSel, new TSelCellDelegate(cxListViewDevs));
    cxListViewDevs->setHeaderLabels({QStringLiteral("选中"), QStringLiteral("IP"),
                                     QStringLiteral("名称"), QStringLiteral("MAC"),
                                     QStringLiteral("版本"), QStringLiteral("操作")});
    QHeaderView *header = cxListViewDevs->header();
    // The name column takes the spare width in place of the last one. The other columns get their
    // widths from FitColumns, which measures the captions and so has to come after the header
    // labels.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionResizeMode(lcName, QHeaderView::Stretch);
    header->setSectionHidden(lcOprt, true);
    FitColumns();

    RzToolbar3 = Named(new QToolBar(this), QStringLiteral("RzToolbar3"));
    cxButton8 = MakeButton(this, QStringLiteral("cxButton8"), QStringLiteral("全选"));
    cxButton4 = MakeButton(this, QStringLiteral("cxButton4"), QStringLiteral("反选"));
    cxCheckBoxAutoSingle = Named(new QCheckBox(QStringLiteral("自动单选"), this),
                                 QStringLiteral("cxCheckBoxAutoSingle"));
    RzToolbar3->addWidget(cxButton8);
    RzToolbar3->addWidget(cxButton4);
    RzToolbar3->addWidget(cxCheckBoxAutoSingle);

    cxLabelISelectedDevsHint = Named(new QLabel(this), QStringLiteral("cxLabelISelectedDevsHint"));
    cxLabelISelectedDevsHint->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    cxLabelISelectedDevsHint->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(RzToolbarOprtDevs);
    layout->addWidget(cxListViewDevs, 1);
    layout->addWidget(RzToolbar3);
    layout->addWidget(cxLabelISelectedDevsHint);

    // Gets the members, since the parameters of the same purpose were moved from in the
    // initializer list.
    FDevMenu = new TDevMenu(this, FCurrentSend, FMainLog);
    connect(FDevMenu, &TDevMenu::queryRequested, this, &TDevListPane::queryRequested);

    connect(cxButton8, &QToolButton::clicked, this, [this] { SetAllChecks(1); });
    connect(cxButton4, &QToolButton::clicked, this, [this] { SetAllChecks(0); });
    connect(cxButtonClearLvDevs, &QToolButton::clicked, this, &TDevListPane::clearRequested);
    connect(cxButtonFindNext, &QToolButton::clicked, this, &TDevListPane::FindNext);
    connect(cxTextEditPos, &QLineEdit::returnPressed, this, &TDevListPane::FindNext);
    // Each change of the text starts the search over from 0, so the match follows the typing. With
    // an empty text or list the selection is left alone, but textEdited is sent in either case.
    connect(cxTextEditPos, &QLineEdit::textChanged, this, [this](const QString &AsText) {
        if (!AsText.isEmpty() && cxListViewDevs->topLevelItemCount() > 0) {
            cxListViewDevs->clearSelection();
            FindFrom(0);
        }
        Q_EMIT textEdited(AsText);
    });
    connect(cxListViewDevs, &QTreeWidget::customContextMenuRequested, this,
            &TDevListPane::OnContextMenu);
    // Translated captions may be wider than the texts of their columns.
    connect(cxListViewDevs->model(), &QAbstractItemModel::headerDataChanged, this,
            &TDevListPane::FitColumns);
    RetranslateNames();
    cxTextEditPos->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport and key events at the view itself, so
    // the filter is needed on both.
    cxListViewDevs->viewport()->installEventFilter(this);
    cxListViewDevs->installEventFilter(this);
}

// Only queues the device. The first one posts a flush for the next pass of the event loop and
// later ones join it: 300 devices reported in one go give one FlushPending with 300 rows, not 300
// changes of the list.
void TDevListPane::OnDevFound(TDevice *ADev)
{
    if (ADev == nullptr)
        return;
    FPending.append(ADev);
    if (!FbFlushPosted) {
        FbFlushPosted = true;
        QTimer::singleShot(0, this, &TDevListPane::FlushPending);
    }
}

void TDevListPane::FlushPending()
{
    // Reset before anything else, so that a device reported from now on posts a flush of its own.
    FbFlushPosted = false;
    // The queue can be empty here when ClearRows ran after the flush was posted.
    if (FPending.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(FPending.size());
    // Made once and shared by the rows of the batch.
    const QIcon unselected = PictureIcon(rpNotSelected);
    // The queue is emptied before the loop begins, so an arrival during the loop goes into a fresh
    // list and not into the one being walked.
    for (TDevice *dev : std::exchange(FPending, {})) {
        auto *item = new QTreeWidgetItem;
        FItems.insert(dev, item);
        item->setData(0, CDeviceRole, QVariant::fromValue<quintptr>(quintptr(dev)));
        // Stored directly and not through SetChecked: a new row is no change of selection, so
        // neither the device flag nor selectionChanged is involved.
        item->setData(0, CCheckRole, false);
        item->setData(0, CPictureRole, int(rpNotSelected));
        item->setIcon(lcSel, unselected);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        ShowCheckState(item, false);
        item->setData(lcSel, Qt::AccessibleTextRole, GetResStr(resCptLvDevSel));
        item->setText(lcIp, dev->DsIp());
        item->setText(lcName, dev->DsName());
        item->setText(lcMac, dev->DsMac());
        item->setText(lcVer, dev->DsVer());
        for (int column = lcIp; column < lcCount; ++column)
            item->setTextAlignment(column, Qt::AlignCenter);
        ShowReach(item, dev);
        items.append(item);
    }
    // Inserted in one call, so the view handles the whole batch as one change.
    cxListViewDevs->addTopLevelItems(items);
}

// Sets the widths of the Sel, IP, MAC and version columns; the name column is left out because it
// stretches. It depends on fonts and captions, not on rows, so it need not run when devices
// arrive.
void TDevListPane::FitColumns()
{
    QHeaderView *header = cxListViewDevs->header();
    const QFontMetrics cell(cxListViewDevs->font());
    const QFontMetrics head(header->font());
    const auto fit = [&](int AiColumn, int AiContentWidth) {
        const QString caption = cxListViewDevs->headerItem()->text(AiColumn);
        // The wider of content and caption wins. The Sel column has pictures 32 wide: a caption of
        // 20 gives 32 + 12 = 44, a caption of 40 gives 40 + 12 = 52.
        header->resizeSection(AiColumn, std::max(AiContentWidth, head.horizontalAdvance(caption)) +
                                            CCellPadding);
    };
    fit(lcSel, cxListViewDevs->iconSize().width()); // the row picture
    fit(lcIp, cell.horizontalAdvance(QLatin1String(CWidestIp)));
    fit(lcMac, cell.horizontalAdvance(QLatin1String(CWidestMac)));
    fit(lcVer, cell.horizontalAdvance(QLatin1String(CWidestVer)));
}

// The width at which the columns fit with the name column at its minimum. Its present width is
// ignored, as it is merely what was left over. Fixed columns of 44, 110, 100 and 70 give 64 + 324
// = 388, to which margins, frame and scroll bar are added.
int TDevListPane::FittingWidth() const
{
    const QHeaderView *header = cxListViewDevs->header();
    int columns = CMinNameWidth;
    for (int column = 0; column < header->count(); ++column) {
        if (column != lcName && !header->isSectionHidden(column))
            columns += header->sectionSize(column);
    }
    const QMargins outer = contentsMargins();
    const QMargins inner = layout()->contentsMargins();
    // Room for a vertical scroll bar: many modules need one.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                               cxListViewDevs->verticalScrollBar());
    return columns + outer.left() + outer.right() + inner.left() + inner.right() +
           2 * cxListViewDevs->frameWidth() + scrollBar;
}

// Gives null for a missing item and for one without a stored pointer, since an empty value
// converts to 0.
TDevice *TDevListPane::DevOfItem(const QTreeWidgetItem *AItem) const
{
    if (AItem == nullptr)
        return nullptr;
    return reinterpret_cast<TDevice *>(AItem->data(0, CDeviceRole).value<quintptr>());
}

// Compares MAC and IP and not the pointer, so another object for the same module finds the row
// too. The first match wins; a device still waiting in FPending has no row yet and gives null.
QTreeWidgetItem *TDevListPane::ItemOfDev(const TDevice *ADev) const
{
    if (ADev == nullptr)
        return nullptr;
    for (int i = 0; i < cxListViewDevs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = cxListViewDevs->topLevelItem(i);
        const TDevice *dev = DevOfItem(item);
        if (dev != nullptr && dev->DsMac() == ADev->DsMac() && dev->DsIp() == ADev->DsIp())
            return item;
    }
    return nullptr;
}

// APos is in viewport coordinates. The rectangle of one cell is widened to the whole viewport, so
// a point beside the texts still counts as on the row.
bool TDevListPane::IsCursorOnItem(const QTreeWidgetItem *AItem, const QPoint &APos) const
{
    if (AItem == nullptr)
        return false;
    const QModelIndex index = cxListViewDevs->indexFromItem(AItem);
    QRect row = cxListViewDevs->visualRect(index);
    row.setLeft(0);
    row.setRight(cxListViewDevs->viewport()->width());
    return row.contains(APos);
}

// Gives the last column whose start is not beyond the position. Widths 44, 110 and 200 start at 0,
// 44 and 154, so 100 gives column 1. A hidden column of width 0 shares its start with the next
// one, which then wins. A position right of everything gives the last column, a negative one or an
// empty list gives 0.
int TDevListPane::ColumnAtX(const QList<int> &AWidths, int AiScrolledX)
{
    int column = 0;
    int start = 0;
    for (int k = 0; k < AWidths.size(); ++k) {
        if (start <= AiScrolledX)
            column = k;
        start += AWidths[k];
    }
    return AiScrolledX < 0 ? 0 : column;
}

int TDevListPane::ColumnAtX(int AiX) const
{
    QList<int> widths;
    const QHeaderView *header = cxListViewDevs->header();
    for (int k = 0; k < header->count(); ++k)
        widths << (header->isSectionHidden(k) ? 0 : header->sectionSize(k));
    // The scroll offset turns a viewport position into one within the full row: x 30 in a list
    // scrolled by 50 is looked up as 80.
    return ColumnAtX(widths, AiX + cxListViewDevs->horizontalScrollBar()->value());
}

bool TDevListPane::IsChecked(const QTreeWidgetItem *AItem) const
{
    return AItem != nullptr && AItem->data(0, CCheckRole).toBool();
}

// -1 stands for no item and differs from the picture numbers of rows.
int TDevListPane::RowPicture(const QTreeWidgetItem *AItem) const
{
    return AItem == nullptr ? -1 : AItem->data(0, CPictureRole).toInt();
}

// AItem must not be null; the callers here have checked that before. An unchanged picture returns
// early, which saves loading the icon and repainting.
void TDevListPane::SetPicture(QTreeWidgetItem *AItem, int AiPicture)
{
    if (RowPicture(AItem) == AiPicture)
        return;
    AItem->setData(0, CPictureRole, AiPicture);
    AItem->setIcon(lcSel, PictureIcon(AiPicture));
}

// Does nothing when the tick is already as wanted, so no signal is sent for it. The tick has to be
// stored before OnItemCheckChanged, which reads it back from the item.
void TDevListPane::SetChecked(QTreeWidgetItem *AItem, bool AbChecked)
{
    if (AItem == nullptr || IsChecked(AItem) == AbChecked)
        return;
    AItem->setData(0, CCheckRole, AbChecked);
    ShowCheckState(AItem, AbChecked);
    OnItemCheckChanged(AItem);
}

void TDevListPane::OnItemCheckChanged(QTreeWidgetItem *AItem)
{
    TDevice *dev = DevOfItem(AItem);
    if (dev == nullptr)
        return;
    // The device flag is compared as well as the tick, because the two can differ: the row of an
    // unreachable module takes the tick while its flag stays.
    const bool checked = IsChecked(AItem);
    // A module that failed the reachability check keeps its flag and picture.
    if (checked == dev->DbChecked() || !dev->PingReply())
        return;
    // The flag is set before the caption is fetched and the signal sent, so that both already find
    // the new state.
    dev->setDbChecked(checked);
    SetPicture(AItem, checked ? rpSelected : rpNotSelected);
    if (ISend *send = FCurrentSend())
        cxLabelISelectedDevsHint->setText(send->GetDevsCaption());
    Q_EMIT selectionChanged();
}

// Mode 0 inverts each row, 1 ticks all, and any other value unticks all. Ticked, unticked, ticked
// becomes unticked, ticked, unticked in mode 0. Each row goes through SetChecked, so
// selectionChanged is sent per changed device and not once for the whole list.
void TDevListPane::SetAllChecks(int AiMode)
{
    const int count = cxListViewDevs->topLevelItemCount();
    if (count == 0)
        return;
    // Painting is held back during the loop, so the list is redrawn once and not per row.
    cxListViewDevs->setUpdatesEnabled(false);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = cxListViewDevs->topLevelItem(i);
        SetChecked(item, AiMode == 0 ? !IsChecked(item) : AiMode == 1);
    }
    cxListViewDevs->setUpdatesEnabled(true);
}

// Answers from the flag as last known. A refresh only starts a ping, whose reply serves later
// calls, so the result and the warning below do not wait for it.
bool TDevListPane::IsDevInSameNet(TDevice *ADev, bool AbRefresh)
{
    if (ADev == nullptr)
        return false;
    if (AbRefresh) {
        // The ping may take a second: its answer lands in the flag when it comes. The registry
        // may be cleared meanwhile, so the device is found again by MAC and IP.
        const QString mac = ADev->DsMac();
        const QString ip = ADev->DsIp();
        PingHostAsync(ADev->BindPeerIP(), this, [this, mac, ip](bool AbReply) {
            // Asked for again when the reply comes, since by then another send object may be
            // current, or none.
            ISend *send = FCurrentSend();
            if (send == nullptr)
                return;
            TDevices &devices = send->GetDevices();
            for (int i = 0; i < devices.Count(); ++i) {
                TDevice *dev = devices.GetItem(i);
                if (dev->DsMac() == mac && dev->DsIp() == ip)
                    dev->setPingReply(AbReply);
            }
        });
    }
    if (ADev->PingReply())
        return true;
    // The warning is optional, the result is not: without a log the answer is still false.
    if (TRichEditCtrl *log = FMainLog())
        log->AddWarn(
            QStringLiteral("%1:\r\n[%2,%3,%4]")
                .arg(GetResStr(resDevDiffNetwork), ADev->DsIp(), ADev->DsName(), ADev->DsMac()));
    return false;
}

// Drops the queue as well as the rows, or a flush already posted would bring cleared devices back.
// FItems points to items that clear() deletes, so it is emptied with them. FbFlushPosted stays set
// while a flush is under way, and devices found after the clear are picked up by that one.
void TDevListPane::ClearRows()
{
    FPending.clear();
    FItems.clear();
    cxListViewDevs->clear();
}

// Shows the outcome of a save in the row picture and leaves tick and flag alone. A device without
// a row is ignored.
void TDevListPane::OnDevRcvSave(TDevice *ADev, TSaveOrder *AOrder)
{
    if (ADev == nullptr || AOrder == nullptr)
        return;
    QTreeWidgetItem *item = ItemOfDev(ADev);
    if (item == nullptr)
        return;
    switch (AOrder->OrderStatus()) {
    case osUnExecuted:
    case osSuccess:
        // The picture is taken from the device flag, which also removes the failure mark of an
        // earlier save.
        SetPicture(item, ADev->DbChecked() ? rpSelected : rpNotSelected);
        break;
    case osFailure:
    case osRequestTimedOut:
        SetPicture(item, rpSaveFailed);
        break;
    // Still waiting for the result, so the row keeps the picture it has.
    case osWaitResult:
        break;
    }
}

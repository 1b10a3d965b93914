// The grid's rows and cells: construction, the row and cell look-ups, making a command row's
// editors when it comes into view, captions, and the log lines.

#include "grid/uParamGrid.h"

#include "grid/uGridCells.h"
#include "grid/uParamGridRoles.h"
#include "grid/uPfmToolBar.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "ui/uGridResStr.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace ParamGridRoles;

namespace {

// Rows whose editors exist beyond the visible ones, so a short scroll finds them ready.
constexpr int CRealiseMargin = 10;
constexpr int CInitialHeaderWidth = 284;

} // namespace

TParamGrid::TParamGrid(TDmDatabase &ADb, TRichEditCtrl *ALog, TCaptionRule ARule, QWidget *AParent)
    : QTreeWidget(AParent), FDb(ADb), FLog(ALog)
{
    setObjectName(QStringLiteral("cxVerticalGridParams"));
    setAccessibleDescription(objectName());
    SetCaptionRule(std::move(ARule));
    setColumnCount(2);
    setHeaderHidden(true);
    setHeaderLabels({GetResStr(resAccGridCaption), GetResStr(resAccGridValue)});
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(24, 24));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, CInitialHeaderWidth);
    // Expanding by mouse or keyboard reads what became visible; collapsing reads nothing.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *AItem) {
        if (!FbBuilding && (RowKind(AItem) == rkCategory || RowKind(AItem) == rkDev))
            QueryCatgParams(AItem);
    });
    // What the user opened or closed stays so through the next reads.
    const auto chosen = [this](QTreeWidgetItem *AItem, bool AbExpanded) {
        if (!FbBuilding && RowKind(AItem) == rkCategory)
            FExpandChosen.insert(RowName(AItem), AbExpanded);
    };
    connect(this, &QTreeWidget::itemExpanded, this,
            [chosen](QTreeWidgetItem *AItem) { chosen(AItem, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [chosen](QTreeWidgetItem *AItem) { chosen(AItem, false); });
    // Editors are made for the rows in view only: a database of hundreds of commands would
    // otherwise cost thousands of widgets before the first paint.
    FRealiseTimer.setSingleShot(true);
    FRealiseTimer.setInterval(0);
    connect(&FRealiseTimer, &QTimer::timeout, this, &TParamGrid::RealiseVisibleRows);
    // Decided orders come in bursts; the rows are checked once the burst is handled.
    FReadEndTimer.setSingleShot(true);
    FReadEndTimer.setInterval(0);
    connect(&FReadEndTimer, &QTimer::timeout, this, &TParamGrid::MarkRowsNotRead);
    const auto later = [this] { FRealiseTimer.start(); };
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TParamGrid::KeepScroll);
    // The user's own scrolling wins over a place kept from before a read.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { FiScrollWanted = -1; });
    connect(this, &QTreeWidget::itemExpanded, this, later);
    connect(this, &QTreeWidget::itemCollapsed, this, later);
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        const int iWidth = header()->sectionSize(1);
        for (TCmdRowWidget *values : FRowOfValues.keys())
            values->SetAvailWidth(iWidth);
        scheduleDelayedItemsLayout();
        FRealiseTimer.start();
    });
}

TParamGrid::~TParamGrid()
{
    DropOpenEdit();
}

void TParamGrid::KeepScroll()
{
    if (FiScrollWanted < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(std::min(FiScrollWanted, bar->maximum()));
    if (bar->value() == FiScrollWanted)
        FiScrollWanted = -1;
}

void TParamGrid::DropOpenEdit()
{
    // Removing the rows takes the focus from a field being typed in, and its edit would then be
    // posted for a row that is gone: the cells are cut off from the grid first.
    for (TCmdRowWidget *values : FRowOfValues.keys()) {
        values->disconnect(this);
        for (TGridCell *cell : values->Cells())
            cell->disconnect(this);
    }
    FRowOfValues.clear();
}

void TParamGrid::SetSend(ISend *ASend)
{
    if (ASend == FSend)
        return;
    BuildParamGrid(nullptr);
    FSend = ASend;
    RefreshSelectedDevsRow();
}

void TParamGrid::SetCaptionRule(TCaptionRule ARule)
{
    FCaptionRule = ARule ? std::move(ARule) : TCaptionRule(DefaultCaptionRule);
}

void TParamGrid::SetPfmToolBar(TPfmToolBar *ABar, QMenu *ADevMenu)
{
    FPfmBar = ABar;
    FDevMenu = ADevMenu;
    if (ABar)
        ABar->SetLog(FLog);
}

QString TParamGrid::RowName(const QTreeWidgetItem *ARow)
{
    return ARow ? ARow->data(0, CRoleName).toString() : QString();
}

TParamGrid::TRowKind TParamGrid::RowKind(const QTreeWidgetItem *ARow)
{
    return ARow ? static_cast<TRowKind>(ARow->data(0, CRoleKind).toInt()) : rkNone;
}

QTreeWidgetItem *TParamGrid::GridRowByName(const QString &AsName) const
{
    return FRows.value(AsName);
}

QList<TGridCell *> TParamGrid::CellsOfRow(QTreeWidgetItem *ARow) const
{
    if (RowKind(ARow) != rkCommand)
        return {};
    return const_cast<TParamGrid *>(this)->Realise(ARow)->Cells();
}

TValueStyle TParamGrid::RowValueStyle(QTreeWidgetItem *ARow) const
{
    return RowKind(ARow) == rkCommand ? static_cast<TValueStyle>(ARow->data(0, CRoleStyle).toInt())
                                      : TValueStyle::Default;
}

void TParamGrid::SetRowValueStyle(QTreeWidgetItem *ARow, TValueStyle AStyle)
{
    ARow->setData(0, CRoleStyle, int(AStyle));
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1)))
        values->SetValueStyle(AStyle);
}

TQueryOrder *TParamGrid::OrderOfRow(const QTreeWidgetItem *ARow)
{
    return RowKind(ARow) == rkCommand
               ? reinterpret_cast<TQueryOrder *>(ARow->data(0, CRoleOrder).value<quintptr>())
               : nullptr;
}

int TParamGrid::FirstCellPicture(QTreeWidgetItem *ARow) const
{
    return ARow->data(0, CRolePicture).toInt();
}

void TParamGrid::SetFirstCellPicture(QTreeWidgetItem *ARow, int AiPicture)
{
    TQueryOrder *order = OrderOfRow(ARow);
    if (!order || order->Params().Count() == 0)
        return;
    ARow->setData(0, CRolePicture, AiPicture);
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1)))
        values->Cells().first()->SetPicture(AiPicture);
}

TCmdRowWidget *TParamGrid::Realise(QTreeWidgetItem *ARow)
{
    if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(ARow, 1)))
        return values;
    TQueryOrder *order = OrderOfRow(ARow);
    const QString &sWord = order->sCmdWord();
    TOdrParams &params = order->Params();
    const bool bRead = ARow->data(0, CRoleRead).toBool();
    // Made inside the viewport: a widget that starts as a window of its own may keep a native
    // window after it moves into the grid, painted outside the grid and left behind when the
    // grid hides.
    auto *values = new TCmdRowWidget(viewport());
    values->hide();
    for (int i = 0; i < params.Count(); ++i) {
        TOdrParam *param = params.GetItem(i);
        auto *cell = new TGridCell(param, CellCaption(sWord, param), params.Count() > 1, values);
        cell->SetHint(ParamHint(sWord, param));
        cell->setObjectName(QStringLiteral("cell_%1_%2").arg(sWord).arg(i));
        if (bRead)
            cell->SetValue(param->sParamQueried());
        else if (RowValueStyle(ARow) == TValueStyle::NotRead)
            cell->SetNotRead(GetResStr(resNotRead));
        connect(cell, &TGridCell::valueEdited, this, &TParamGrid::CellEdited);
        connect(cell, &TGridCell::released, this, &TParamGrid::CellReleased);
        values->AddCell(cell);
    }
    if (!values->Cells().isEmpty())
        values->Cells().first()->SetPicture(FirstCellPicture(ARow));
    values->SetAvailWidth(header()->sectionSize(1));
    values->SetValueStyle(RowValueStyle(ARow));
    FRowOfValues.insert(values, ARow);
    setItemWidget(ARow, 1, values);
    // A cell that grows (a picture in front, a value outside the choices) makes its row taller.
    connect(values, &TCmdRowWidget::heightChanged, this, [this] {
        scheduleDelayedItemsLayout();
        FRealiseTimer.start();
    });
    return values;
}

void TParamGrid::RealiseVisibleRows()
{
    // Rows are picked first and made after: every new editor schedules a layout of the whole
    // grid, which the next position query would run.
    QList<QTreeWidgetItem *> rows;
    QTreeWidgetItem *row = itemAt(QPoint(1, 1));
    if (!row)
        row = topLevelItem(0);
    const int iBottom = viewport()->height();
    int iBeyond = 0;
    for (; row && iBeyond < CRealiseMargin; row = itemBelow(row)) {
        if (visualItemRect(row).top() > iBottom)
            ++iBeyond;
        if (RowKind(row) == rkCommand && !itemWidget(row, 1))
            rows.append(row);
    }
    for (QTreeWidgetItem *pending : rows)
        Realise(pending);
}

QString TParamGrid::CellCaption(const QString &AsWord, const TOdrParam *AParam) const
{
    return FCaptionRule(AParam->sParamCaptionEn(), AParam->sParamCaption(),
                        QStringLiteral("cxGrid_Cmd_%1-%2").arg(AsWord, AParam->sParamName()));
}

QString TParamGrid::HintInLanguage(const QString &AsHint, const QString &AsKey) const
{
    const int at = AsHint.indexOf(QStringLiteral(" / "));
    if (at < 0)
        return AsHint;
    return FCaptionRule(AsHint.mid(at + 3).trimmed(), AsHint.left(at).trimmed(), AsKey);
}

QString TParamGrid::ParamHint(const QString &AsWord, const TOdrParam *AParam) const
{
    return HintInLanguage(AParam->sParamHint(),
                          QStringLiteral("cxGrid_Hint_%1-%2").arg(AsWord, AParam->sParamName()));
}

QString TParamGrid::WholeCaptionTip(const QString &AsCaption, const QString &AsHint)
{
    // A narrow window cuts the caption column: the tip then still holds the whole caption.
    if (AsHint.contains(AsCaption))
        return AsHint;
    return AsHint.isEmpty() ? AsCaption : AsCaption + QLatin1Char('\n') + AsHint;
}

QString TParamGrid::CatgHint(const TCatgRow &ACatg) const
{
    return HintInLanguage(ACatg.sCatgHint, QStringLiteral("cxGrid_Hint_%1").arg(ACatg.sCatgName));
}

QList<QTreeWidgetItem *> TParamGrid::CmdRows() const
{
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(const_cast<TParamGrid *>(this)); *it; ++it)
        if (RowKind(*it) == rkCommand)
            rows.append(*it);
    return rows;
}

QList<QTreeWidgetItem *> TParamGrid::MarkedRows() const
{
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItem *row : CmdRows())
        if (FirstCellPicture(row) == CPicMarked)
            rows.append(row);
    return rows;
}

QStringList TParamGrid::GetsParamFieldsByGridRow(QTreeWidgetItem *ARow) const
{
    // An empty field keeps its place, or the fields after it would land in the wrong parameters;
    // empty fields at the end are left out (a module may take fewer than the database lists).
    QStringList values;
    for (const TGridCell *cell : CellsOfRow(ARow))
        values.append(cell->Value());
    while (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

QString TParamGrid::GetsParamsByGridRow(QTreeWidgetItem *ARow) const
{
    return GetsParamFieldsByGridRow(ARow).join(QLatin1Char(','));
}

QString TParamGrid::GetsCmdWordByGridRow(QTreeWidgetItem *ARow) const
{
    const TQueryOrder *order = OrderOfRow(ARow);
    if (!order || order->Params().Count() == 0)
        return QString();
    return order->Params().GetItem(0)->sParamOwnCmd();
}

bool TParamGrid::GetCmdRowVisiable(QTreeWidgetItem *ARow) const
{
    for (QTreeWidgetItem *up = ARow ? ARow->parent() : nullptr; up; up = up->parent())
        if (!up->isExpanded())
            return false;
    return true;
}

QTreeWidgetItem *TParamGrid::NewRow(QTreeWidgetItem *AParent, const QString &AsName, TRowKind AKind)
{
    auto *row = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(this);
    row->setData(0, CRoleName, AsName);
    row->setData(0, CRoleKind, AKind);
    if (AKind != rkCommand)
        row->setFlags(Qt::ItemIsEnabled); // caption rows take no focus
    FRows.insert(AsName, row);
    return row;
}

void TParamGrid::resizeEvent(QResizeEvent *AEvent)
{
    QTreeWidget::resizeEvent(AEvent);
    header()->resizeSection(0, width() / 2);
}

void TParamGrid::LogHint(const QString &AsText)
{
    if (FLog)
        FLog->AddHint(AsText);
}

void TParamGrid::LogWarn(const QString &AsText)
{
    if (FLog)
        FLog->AddWarn(AsText);
}

void TParamGrid::LogOk(const QString &AsText)
{
    if (FLog)
        FLog->AddOk(AsText);
}

void TParamGrid::RetranslateCaptions()
{
    setHeaderLabels({GetResStr(resAccGridCaption), GetResStr(resAccGridValue)});
    for (const TCatgRow &catg : FDb.QueryCatgs()) {
        const QString sName = TDmDatabase::GetCatgRowName(catg.sCatgName);
        if (QTreeWidgetItem *row = GridRowByName(sName)) {
            row->setText(0, FCaptionRule(catg.sCatgCaptionEn, catg.sCatgCaption, sName));
            row->setToolTip(0, WholeCaptionTip(row->text(0), CatgHint(catg)));
        }
    }
    for (QTreeWidgetItem *row : CmdRows()) {
        const TQueryOrder *order = OrderOfRow(row);
        if (order == nullptr)
            continue;
        const QString &sWord = order->sCmdWord();
        QStringList captions;
        QStringList hints{QStringLiteral("AT+") + sWord};
        const TOdrParams &params = order->Params();
        for (int i = 0; i < params.Count(); ++i) {
            captions.append(CellCaption(sWord, params.GetItem(i)));
            hints.append(captions.last() + QStringLiteral(": ") +
                         ParamHint(sWord, params.GetItem(i)));
        }
        row->setText(0, captions.join(QStringLiteral(" , ")));
        row->setToolTip(0, WholeCaptionTip(row->text(0), hints.join(QLatin1Char('\n'))));
        // Cells not made yet take their captions when they are made.
        if (auto *values = qobject_cast<TCmdRowWidget *>(itemWidget(row, 1)))
            for (TGridCell *cell : values->Cells())
                if (cell->Param() != nullptr) {
                    cell->SetCaption(CellCaption(sWord, cell->Param()));
                    cell->SetHint(ParamHint(sWord, cell->Param()));
                }
    }
    // The row of the ticked modules shows without a module shown too.
    if (FSend != nullptr)
        RefreshSelectedDevsRow();
}

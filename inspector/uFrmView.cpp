/*
 * Lists the named objects of a root window, shows the properties of the chosen one in a table and
 * writes edits back through Qt's meta-object system. Showing the window fills the list; a click or
 * a search with Enter resolves the name, stores the object in FInspected, fills the table and
 * flashes a frame over a visible widget. Table row i is property i of the object's meta-object,
 * and WriteProperty depends on that. FbFilling keeps the table's own filling from being taken for
 * user edits.
 */
#include "inspector/uFrmView.h"

#include "ui/uResStrings.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int CFlashMs = 100;
constexpr int CFrameWidth = 4;

// A frame drawn over a widget; it removes itself after a moment. Mouse clicks pass through.
class TFlashFrame : public QWidget
{
public:
    // The parent is the target's window rather than the target, so the frame can lie above the
    // target and its siblings. That is why the position is mapped to window coordinates below.
    explicit TFlashFrame(QWidget *ATarget) : QWidget(ATarget->window())
    {
        setObjectName(QStringLiteral("frmViewFlash"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        QWidget *top = ATarget->window();
        const QPoint origin = ATarget == top ? QPoint(0, 0) : ATarget->mapTo(top, QPoint(0, 0));
        setGeometry(QRect(origin, ATarget->size()));
        raise();
        show();
        // The frame is the timer's context object: if the window is destroyed first and takes the
        // frame with it, the pending call is dropped.
        QTimer::singleShot(CFlashMs, this, &QObject::deleteLater);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Two colours, so the frame shows on light and dark backgrounds alike.
        painter.fillRect(rect(), Qt::transparent);
        const QRect r = rect();
        const QColor colours[] = {Qt::black, Qt::yellow};
        for (int i = 0; i < CFrameWidth; ++i) {
            painter.setPen(colours[i % 2]);
            // A one-pixel pen paints one pixel beyond the rectangle's width and height, hence the
            // extra -1. On an 80 x 20 target the outer ring is drawn as 79 x 19 and covers exactly
            // 80 x 20; the next three rings lie inside it.
            painter.drawRect(r.adjusted(i, i, -i - 1, -i - 1));
        }
    }
};

bool IsEditableType(const QMetaProperty &AProp)
{
    // Read-only properties leave here with false and writable enums with true, so only writable
    // non-enum properties reach the switch.
    if (!AProp.isWritable() || AProp.isEnumType())
        return AProp.isWritable();
    switch (AProp.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    // Other types are still shown, but typed text is not accepted for them.
    default:
        return false;
    }
}

QString DisplayText(const QMetaProperty &AProp, const QVariant &AValue)
{
    if (AProp.isEnumType()) {
        const QMetaEnum e = AProp.enumerator();
        const int v = AValue.toInt();
        // A flag value may combine several keys, which valueToKeys joins with "|". A plain enum
        // value without a key gives an empty text.
        return QString::fromLatin1(e.isFlag() ? e.valueToKeys(v) : QByteArray(e.valueToKey(v)));
    }
    // These types get a text of their own before the general conversion below. A rectangle at 10,
    // 20 reads "10, 20, 300 x 40", for example.
    switch (AValue.metaType().id()) {
    case QMetaType::QRect: {
        const QRect r = AValue.toRect();
        return QStringLiteral("%1, %2, %3 x %4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }
    case QMetaType::QSize:
        return QStringLiteral("%1 x %2").arg(AValue.toSize().width()).arg(AValue.toSize().height());
    case QMetaType::QPoint:
        return QStringLiteral("%1, %2").arg(AValue.toPoint().x()).arg(AValue.toPoint().y());
    case QMetaType::QFont: {
        const QFont f = AValue.value<QFont>();
        return QStringLiteral("%1, %2 pt").arg(f.family()).arg(f.pointSize());
    }
    case QMetaType::QStringList:
        return AValue.toStringList().join(QStringLiteral(", "));
    default:
        break;
    }
    if (AValue.canConvert<QString>())
        return AValue.toString();
    // A value with no text form shows its type name instead, such as "(QPalette)".
    return QStringLiteral("(%1)").arg(QString::fromLatin1(AProp.typeName()));
}

} // namespace

TfrmView::TfrmView(QWidget *ARoot) : QWidget(nullptr), FRoot(ARoot)
{
    setObjectName(QStringLiteral("frmView"));
    // A diagnostic window never keeps the program running on its own, and it goes when the
    // window it looks at goes.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A null root is accepted; the list then stays empty.
    if (ARoot != nullptr)
        ARoot->installEventFilter(this);
    setWindowTitle(GetResStr(resCptInspector));
    resize(479, 525);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(splitter);
    cxTextEdit1 = new QLineEdit(left);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxListBoxComponents = new QListWidget(left);
    cxListBoxComponents->setObjectName(QStringLiteral("cxListBoxComponents"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(cxTextEdit1);
    leftLayout->addWidget(cxListBoxComponents);

    Inspector = new QTableWidget(0, 2, splitter);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Inspector->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    Inspector->verticalHeader()->hide();
    Inspector->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Inspector->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    Inspector->horizontalHeader()->setStretchLastSection(true);
    Inspector->setColumnWidth(0, 134);
    splitter->addWidget(left);
    splitter->addWidget(Inspector);
    splitter->setSizes({231, 248});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    for (QWidget *w : std::initializer_list<QWidget *>{cxTextEdit1, cxListBoxComponents, Inspector})
        w->setAccessibleDescription(w->objectName());
    cxTextEdit1->setAccessibleName(GetResStr(resAccInspFilter));
    cxListBoxComponents->setAccessibleName(GetResStr(resAccInspList));
    Inspector->setAccessibleName(GetResStr(resCptInspector));

    connect(cxTextEdit1, &QLineEdit::textChanged, this, &TfrmView::SearchChanged);
    connect(cxTextEdit1, &QLineEdit::returnPressed, this, &TfrmView::SearchNext);
    connect(cxListBoxComponents, &QListWidget::itemClicked, this, &TfrmView::ListClick);
    connect(Inspector, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *AItem) {
        // itemChanged also fires when the program sets an item. Without the flag, filling the
        // table would write each value back to the object.
        if (FbFilling || AItem->column() != 1)
            return;
        // For a tick box the check state counts, not the text: when the user unticks a row, its
        // text still reads "True" at this point, and false is written.
        const QVariant value = (AItem->flags() & Qt::ItemIsUserCheckable)
                                   ? QVariant(AItem->checkState() == Qt::Checked)
                                   : QVariant(AItem->text());
        WriteProperty(AItem->row(), value);
    });
}

void TfrmView::showEvent(QShowEvent *AEvent)
{
    // Filling at each show rather than in the constructor picks up objects created since the last
    // time.
    FillList();
    QWidget::showEvent(AEvent);
}

bool TfrmView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A window that is closed or hidden by the program hides itself; a spontaneous hide
    // (minimising) leaves the inspector open.
    if (AWatched == FRoot && AEvent->type() == QEvent::Hide && !AEvent->spontaneous())
        close();
    // The event is only observed, so the root still handles its own hide.
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmView::FillList()
{
    cxListBoxComponents->clear();
    if (!FRoot)
        return;
    cxListBoxComponents->addItem(FRoot->objectName());
    for (QObject *child : FRoot->findChildren<QObject *>()) {
        // Objects are looked up again by name, so unnamed ones could not be chosen. A flash frame
        // has a name but is about to vanish, so it is excluded by type.
        const QString name = child->objectName();
        // Qt's own helper objects (scroll-area viewports and the like) are not ours.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
            dynamic_cast<TFlashFrame *>(child) == nullptr)
            cxListBoxComponents->addItem(name);
    }
}

QObject *TfrmView::ComponentByName(const QString &AsName) const
{
    // findChild without a name would match any child, so an empty name is refused first.
    if (!FRoot || AsName.isEmpty())
        return nullptr;
    if (AsName == FRoot->objectName())
        return FRoot;
    return FRoot->findChild<QObject *>(AsName);
}

void TfrmView::ListClick()
{
    QListWidgetItem *item = cxListBoxComponents->currentItem();
    if (item == nullptr)
        return;
    // The list holds names, not pointers. An object destroyed since the list was filled yields
    // null here and the click does nothing.
    QObject *obj = ComponentByName(item->text());
    if (obj == nullptr)
        return;
    Inspect(obj);
    // The type test is what makes the static_cast valid; other objects, such as timers or actions,
    // are inspected without a flash.
    if (obj->isWidgetType())
        FlashOutline(static_cast<QWidget *>(obj));
}

void TfrmView::FlashOutline(QWidget *AWidget)
{
    // No pointer is kept: the window owns the frame, and the frame deletes itself.
    if (AWidget != nullptr && AWidget->isVisible())
        new TFlashFrame(AWidget);
}

void TfrmView::Inspect(QObject *AObject)
{
    FInspected = AObject;
    FillInspector();
}

void TfrmView::FillInspector()
{
    FbFilling = true;
    Inspector->clearContents();
    // Dropping all rows first also removes the combo boxes of the previous object, whose handlers
    // refer to its property rows. With nothing inspected, the table stays empty.
    Inspector->setRowCount(0);
    if (FInspected) {
        const QMetaObject *meta = FInspected->metaObject();
        Inspector->setRowCount(meta->propertyCount());
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty prop = meta->property(i);
            const QVariant value = prop.read(FInspected);
            auto *nameItem = new QTableWidgetItem(QString::fromLatin1(prop.name()));
            nameItem->setFlags(Qt::ItemIsEnabled);
            Inspector->setItem(i, 0, nameItem);
            auto *valueItem = new QTableWidgetItem();
            const bool editable = IsEditableType(prop);
            if (prop.metaType().id() == QMetaType::Bool) {
                // Boolean rows cannot be edited as text. A read-only one shows its tick but does
                // not react to clicks.
                valueItem->setFlags(Qt::ItemIsEnabled |
                                    (editable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
                valueItem->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
                valueItem->setText(value.toBool() ? QStringLiteral("True")
                                                  : QStringLiteral("False"));
            } else {
                valueItem->setText(DisplayText(prop, value));
                // Enum cells are not editable as text, because the combo box set below does the
                // editing.
                valueItem->setFlags(
                    Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                    (editable && !prop.isEnumType() ? Qt::ItemIsEditable : Qt::NoItemFlags));
            }
            Inspector->setItem(i, 1, valueItem);
            // Flag types get no combo box, since it can pick only one value while a flag property
            // may hold several at once.
            if (editable && prop.isEnumType() && !prop.enumerator().isFlag()) {
                const QMetaEnum e = prop.enumerator();
                auto *box = new QComboBox(Inspector);
                box->setObjectName(
                    QStringLiteral("InspectorEnum_%1").arg(QLatin1String(prop.name())));
                for (int k = 0; k < e.keyCount(); ++k)
                    box->addItem(QString::fromLatin1(e.key(k)), e.value(k));
                // Values are matched through the item data because a key's position need not equal
                // its value. With keys valued 1 and 4, a value of 4 selects index 1. A value
                // without a key gives -1, which leaves the box without a selection.
                box->setCurrentIndex(box->findData(value.toInt()));
                // activated fires only on a user's choice, so setting the index above writes
                // nothing and FbFilling need not be tested.
                connect(box, &QComboBox::activated, this,
                        [this, i, box](int AiIndex) { WriteProperty(i, box->itemData(AiIndex)); });
                Inspector->setCellWidget(i, 1, box);
            }
        }
    }
    FbFilling = false;
}

void TfrmView::WriteProperty(int AiRow, const QVariant &AValue)
{
    if (!FInspected)
        return;
    const QMetaProperty prop = FInspected->metaObject()->property(AiRow);
    QVariant value = AValue;
    // Edits arrive as text and are converted to the property's type: "12" becomes 12 for an int,
    // while "abc" fails and is not written. Enum values come from the combo box as integers, which
    // QMetaProperty::write accepts, so they skip the conversion.
    if (!prop.isEnumType() && !value.convert(prop.metaType())) {
        // Not a value of that type: show the property as it is (later: we are inside the
        // table's own change signal).
        QTimer::singleShot(0, this, &TfrmView::FillInspector);
        return;
    }
    prop.write(FInspected, value);
    // A property written may change others (text and size hint, ...): show them all afresh.
    QTimer::singleShot(0, this, &TfrmView::FillInspector);
}

bool TfrmView::Matches(int AiRow, const QString &AsUpper) const
{
    // Only the list text is upper-cased here; the caller must pass AsUpper in upper case already.
    // A match may lie anywhere in the name, so "EDIT" finds "cxTextEdit1".
    return cxListBoxComponents->item(AiRow)->text().toUpper().contains(AsUpper);
}

void TfrmView::SearchChanged(const QString &AsText)
{
    if (AsText.isEmpty() || cxListBoxComponents->count() == 0)
        return;
    // When nothing matches, no row stays highlighted.
    cxListBoxComponents->clearSelection();
    const QString upper = AsText.toUpper();
    for (int i = 0; i < cxListBoxComponents->count(); ++i) {
        if (Matches(i, upper)) {
            // This only moves the list's current row. ListClick is tied to itemClicked, so typing
            // does not change the inspected object.
            cxListBoxComponents->setCurrentRow(i);
            return;
        }
    }
}

void TfrmView::SearchNext()
{
    const QString text = cxTextEdit1->text();
    if (text.isEmpty() || cxListBoxComponents->count() == 0)
        return;
    const QString upper = text.toUpper();
    // The search starts after the current row and stops at the end of the list without wrapping.
    // With row 3 current, the first row tried is 4; with no current row, currentRow is -1 and the
    // search starts at 0.
    for (int i = cxListBoxComponents->currentRow() + 1; i < cxListBoxComponents->count(); ++i) {
        if (Matches(i, upper)) {
            cxListBoxComponents->setCurrentRow(i);
            // Setting the current row emits no itemClicked, so the object is inspected and flashed
            // by a direct call.
            ListClick();
            return;
        }
    }
}

#include "grid/uGridCells.h"

#include "base/uPublic.h"
#include "model/uCommaText.h"
#include "model/uParam.h"
#include "ui/uFlowLayout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int CPictureSize = 16;

// Enter moves on to the next cell, as Tab does.
void FocusNextCell(QWidget *AFrom)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(AFrom, &tab);
}

} // namespace

TCellKind CellKindOf(const QString &AsParamType)
{
    static const QHash<QString, TCellKind> kinds = {
        {QStringLiteral("TcxComboBoxProperties"), TCellKind::ComboBox},
        {QStringLiteral("TcxRadioGroupProperties"), TCellKind::RadioGroup},
        {QStringLiteral("TcxTextEditProperties"), TCellKind::TextEdit},
        {QStringLiteral("TcxLabelProperties"), TCellKind::Label},
        {QStringLiteral("TcxSecretEditProperties"), TCellKind::SecretEdit},
    };
    return kinds.value(AsParamType, TCellKind::Unknown);
}

TGridCell::TGridCell(TOdrParam *AParam, const QString &AsCaption, bool AbShowCaption,
                     QWidget *AParent)
    : QWidget(AParent), FParam(AParam), FsCaption(AsCaption),
      FKind(AParam ? CellKindOf(AParam->sParamType()) : TCellKind::Unknown)
{
    // Caption above, picture and editor below: cells of one row stay readable side by side.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(1);
    if (AbShowCaption) {
        auto *caption = new QLabel(AsCaption, this);
        caption->setObjectName(QStringLiteral("lblCaption"));
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        caption->setForegroundRole(QPalette::PlaceholderText);
        outer->addWidget(caption);
    }
    auto *lay = new QHBoxLayout;
    lay->setSpacing(3);
    outer->addLayout(lay);
    FPicture = new QLabel(this);
    FPicture->setFixedSize(CPictureSize, CPictureSize);
    FPicture->hide();
    lay->addWidget(FPicture);
    switch (FKind) {
    case TCellKind::ComboBox:
        FEditor = MakeComboBox();
        break;
    case TCellKind::RadioGroup:
        FEditor = MakeRadioGroup();
        break;
    default:
        FEditor = MakeLineEdit();
        break;
    }
    lay->addWidget(FEditor, 1);
    if (FKind == TCellKind::SecretEdit) {
        auto *reveal = new QToolButton(this);
        reveal->setObjectName(QStringLiteral("btnReveal"));
        reveal->setCheckable(true);
        reveal->setIcon(QIcon::fromTheme(QStringLiteral("view-reveal")));
        if (reveal->icon().isNull())
            reveal->setText(QStringLiteral("\u25CE")); // an eye-like ring where no theme has one
        reveal->setToolTip(
            QCoreApplication::translate("TGridCell", "Show the key while pressed in"));
        connect(reveal, &QToolButton::toggled, this, [this](bool AbShown) {
            FEdit->setEchoMode(AbShown ? QLineEdit::Normal : QLineEdit::Password);
        });
        lay->addWidget(reveal);
    }
    if (AParam)
        FEditor->setAccessibleName(AsCaption);
    // The initial value; a kind the grid does not know starts empty.
    if (AParam && FKind != TCellKind::Unknown)
        SetValue(AParam->sParamDef());
    // A release over any part of the cell counts as a release over the cell: the editors take
    // theirs, what the rest ignores travels up to the cell itself.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child) ||
            qobject_cast<QAbstractButton *>(child))
            child->installEventFilter(this);
}

QWidget *TGridCell::MakeComboBox()
{
    FCombo = new QComboBox(this);
    FCombo->addItems(SplitCommaText(FParam->sParamOptional()));
    FCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The wheel over a closed drop-down scrolls the grid: it neither focuses nor turns it.
    FCombo->setFocusPolicy(Qt::StrongFocus);
    connect(FCombo, &QComboBox::activated, this, &TGridCell::UserChanged);
    return FCombo;
}

QWidget *TGridCell::MakeRadioGroup()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    FRadios = new QButtonGroup(box);
    const QStringList choices = SplitStr(FParam->sParamOptional(), QLatin1Char(','));
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices.at(i), box);
        button->setAccessibleDescription(FsCaption);
        FRadios->addButton(button, i);
        grid->addWidget(button, i / 2, i % 2);
    }
    // A module may report a value the database does not offer: it stays the cell's value, so a
    // save of the row sends it back rather than leaving a gap.
    const int n = int(choices.size());
    FOutside = new QRadioButton(box);
    FOutside->setObjectName(QStringLiteral("rbOutside"));
    FOutside->setAccessibleDescription(FsCaption);
    FOutside->hide();
    FRadios->addButton(FOutside, n);
    grid->addWidget(FOutside, n / 2, n % 2);
    connect(FRadios, &QButtonGroup::buttonClicked, this, &TGridCell::UserChanged);
    return box;
}

QWidget *TGridCell::MakeLineEdit()
{
    FEdit = new QLineEdit(this);
    if (FKind == TCellKind::SecretEdit)
        FEdit->setEchoMode(QLineEdit::Password);
    if (FKind == TCellKind::Label) {
        FbEditable = false;
        FEdit->setReadOnly(true);
        FEdit->setFrame(false);
        FEdit->setFocusPolicy(Qt::ClickFocus); // copyable, but Tab skips it
    }
    connect(FEdit, &QLineEdit::editingFinished, this, [this] {
        // Leaving an untouched field, or the second signal of Enter then focus loss, is no edit.
        if (!FEdit->isModified())
            return;
        FEdit->setModified(false);
        UserChanged();
    });
    connect(FEdit, &QLineEdit::returnPressed, this, [this] { FocusNextCell(FEdit); });
    return FEdit;
}

QString TGridCell::Value() const
{
    if (FCombo)
        return FCombo->currentIndex() < 0 ? QString() : FCombo->currentText();
    if (FRadios)
        return FRadios->checkedButton() ? FRadios->checkedButton()->text() : QString();
    return FEdit->text();
}

void TGridCell::SetValue(const QString &AsValue)
{
    FsShown = AsValue;
    FbPending = false;
    if (FCombo) {
        int index = FCombo->findText(AsValue, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0 && !AsValue.isEmpty()) {
            FCombo->addItem(AsValue);
            index = FCombo->count() - 1;
        }
        FCombo->setCurrentIndex(index);
    } else if (FRadios) {
        QAbstractButton *match = nullptr;
        for (QAbstractButton *button : FRadios->buttons())
            if (button != FOutside && button->text() == AsValue)
                match = button;
        if (!match && !AsValue.isEmpty()) {
            FOutside->setText(AsValue);
            match = FOutside;
        }
        FOutside->setVisible(match == FOutside);
        // An exclusive group cannot uncheck its last checked button.
        FRadios->setExclusive(false);
        for (QAbstractButton *button : FRadios->buttons())
            button->setChecked(button == match);
        FRadios->setExclusive(true);
    } else {
        FEdit->setText(AsValue);
        FEdit->setCursorPosition(0);
    }
    if (FEdit)
        FEdit->setPlaceholderText(QString());
    if (FCombo)
        FCombo->setPlaceholderText(QString());
}

void TGridCell::SetNotRead(const QString &AsHint)
{
    SetValue(QString());
    if (FEdit)
        FEdit->setPlaceholderText(AsHint);
    if (FCombo)
        FCombo->setPlaceholderText(AsHint);
}

QWidget *TGridCell::FocusTarget() const
{
    if (FKind == TCellKind::Label || !FEditor->isEnabled())
        return nullptr;
    if (!FRadios)
        return FEdit ? static_cast<QWidget *>(FEdit) : FEditor;
    if (QAbstractButton *checked = FRadios->checkedButton())
        return checked;
    const QList<QAbstractButton *> buttons = FRadios->buttons();
    return buttons.isEmpty() || buttons.first() == FOutside ? nullptr : buttons.first();
}

void TGridCell::SetPicture(int AiIndex)
{
    FiPicture = AiIndex;
    const QIcon icon = GridPicture(AiIndex);
    if (icon.isNull()) {
        FiPicture = CPicNone;
        FPicture->hide();
        return;
    }
    FPicture->setPixmap(icon.pixmap(CPictureSize, CPictureSize));
    FPicture->show();
}

void TGridCell::SetEditable(bool AbEditable)
{
    if (FKind == TCellKind::Label)
        return;
    FbEditable = AbEditable;
    if (FEdit)
        FEdit->setReadOnly(!AbEditable);
    else
        FEditor->setEnabled(AbEditable);
}

void TGridCell::UserChanged()
{
    // Turning through the choices with the arrow keys must not write every value passed on the
    // way to the module: a change by keys waits for Enter or for the focus to leave the cell.
    if (FbInKey) {
        FbPending = Value() != FsShown;
        return;
    }
    Commit();
}

bool TGridCell::IsEditing() const
{
    return FbPending || (FEdit && FEdit->isModified());
}

void TGridCell::Commit()
{
    FbPending = false;
    const QString sValue = Value();
    if (sValue == FsShown)
        return;
    FsShown = sValue;
    Q_EMIT valueEdited(this);
}

bool TGridCell::IsChoiceEditor(const QObject *AObject) const
{
    if (AObject == nullptr)
        return false;
    if (AObject == FCombo)
        return true;
    return FRadios && FRadios->buttons().contains(
                          qobject_cast<QAbstractButton *>(const_cast<QObject *>(AObject)));
}

bool TGridCell::ChoiceKey(QObject *AWatched, QKeyEvent *AKey)
{
    if (FbInKey)
        return false; // the delivery made below
    switch (AKey->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        FocusNextCell(static_cast<QWidget *>(AWatched));
        return true;
    case Qt::Key_Escape:
        if (!FbPending)
            return false;
        SetValue(FsShown);
        return true;
    default:
        break;
    }
    // The editor handles the key as usual; whatever it chooses meanwhile is only shown.
    FbInKey = true;
    QCoreApplication::sendEvent(AWatched, AKey);
    FbInKey = false;
    // That delivery already went up to the parents if the editor ignored the key.
    AKey->accept();
    return true;
}

bool TGridCell::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonRelease:
        Q_EMIT released(this);
        break;
    case QEvent::Wheel:
        // Over a closed drop-down the wheel goes on to the grid (an open list takes it itself).
        if (AWatched == FCombo) {
            AEvent->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (IsChoiceEditor(AWatched))
            return ChoiceKey(AWatched, static_cast<QKeyEvent *>(AEvent));
        break;
    case QEvent::FocusOut:
        // Leaving the cell commits a choice made by keys; its own list opening, or moving from
        // one radio button of the group to another, does not leave it.
        if (FbPending && IsChoiceEditor(AWatched) &&
            static_cast<QFocusEvent *>(AEvent)->reason() != Qt::PopupFocusReason &&
            !isAncestorOf(QApplication::focusWidget()))
            Commit();
        break;
    default:
        break;
    }
    // Escape takes back what was typed: the field shows its value again and nothing is saved.
    if (AEvent->type() == QEvent::KeyPress && FEdit && AWatched == FEdit &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Escape && !FEdit->isReadOnly() &&
        (FEdit->isModified() || FEdit->text() != FsShown)) {
        FEdit->setText(FsShown);
        FEdit->setCursorPosition(0);
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

TCmdRowWidget::TCmdRowWidget(QWidget *AParent) : QWidget(AParent)
{
    auto *lay = new TFlowLayout(this, 4);
    lay->setContentsMargins(2, 2, 2, 2);
}

void TCmdRowWidget::paintEvent(QPaintEvent *AEvent)
{
    // Not autoFillBackground: that makes the row opaque, and Qt paints an opaque widget on its
    // own with a clip taken before the grid's paint event runs a pending layout. A new row that
    // layout moves out of view was then painted whole at its new place, below the grid, and
    // stayed on the screen. Painted here, the row is drawn with its parent and clipped to it.
    QPainter painter(this);
    painter.fillRect(AEvent->rect(), palette().brush(backgroundRole()));
}

void TCmdRowWidget::AddCell(TGridCell *ACell)
{
    if (!FCells.isEmpty()) {
        // As tall as the cell before it, the "," sits at the bottom, beside the values.
        auto *sep = new QLabel(QStringLiteral(","), this);
        sep->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
        sep->setFixedHeight(FCells.last()->sizeHint().height() - 4);
        layout()->addWidget(sep);
    }
    layout()->addWidget(ACell);
    FCells.append(ACell);
}

void TCmdRowWidget::SetAvailWidth(int AiWidth)
{
    if (AiWidth == FiAvailWidth)
        return;
    FiAvailWidth = AiWidth;
    updateGeometry();
}

QSize TCmdRowWidget::sizeHint() const
{
    const int iWidth = FiAvailWidth > 0 ? FiAvailWidth : 400;
    return QSize(iWidth, layout()->heightForWidth(iWidth));
}

bool TCmdRowWidget::event(QEvent *AEvent)
{
    const bool bDone = QWidget::event(AEvent);
    // A child that shows, hides or changes its size (also when it is first polished, after the
    // grid has taken the row's height) asks for a new layout of the row.
    if (AEvent->type() == QEvent::LayoutRequest) {
        const int iHeight = sizeHint().height();
        if (iHeight != FiLastHeight || iHeight > height())
            Q_EMIT heightChanged();
        FiLastHeight = iHeight;
    }
    return bDone;
}

void TCmdRowWidget::SetValueStyle(TValueStyle AStyle)
{
    if (AStyle == FStyle)
        return;
    FStyle = AStyle;
    // An empty palette lets the row inherit the grid's look again.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    setPalette(AStyle == TValueStyle::Default ? QPalette() : ValueStylePalette(AStyle, base));
}

void TGridCell::SetHint(const QString &AsHint)
{
    // The caption above a narrow cell may be cut: its tip holds the whole of it.
    const bool captioned = findChild<QLabel *>(QStringLiteral("lblCaption")) != nullptr;
    setToolTip(!captioned || AsHint.startsWith(FsCaption)
                   ? AsHint
                   : FsCaption + (AsHint.isEmpty() ? QString() : QStringLiteral(": ") + AsHint));
    FEditor->setAccessibleDescription(AsHint);
}

void TGridCell::SetCaption(const QString &AsCaption)
{
    FsCaption = AsCaption;
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblCaption")))
        label->setText(AsCaption);
}

/*
 * Builds the upgrade window, passes its boxes to a TFwUpWorkflow and shows what the workflow
 * signals back. Open constructs the dialog, then ParamInit fills the boxes and the workflow, and
 * OnStartUp reads the boxes again, so edits made in between count. Steps, progress and the start
 * button's state come back through signals. The red message label is shared by Start errors and
 * the segment note, and FbSegmentNote records which of the two it holds.
 */
#include "fwupui/uDevFwUp.h"

#include "base/uProFun.h"
#include "fwup/uFwUpResStr.h"
#include "fwupui/uFwUpFileDialog.h"
#include "store/uSettings.h"
#include "transport/uReach.h"
#include "ui/uReachResStr.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Puts the same identifier in the accessible description, so that the widget can also be found
// through the accessibility interface.
void Name(QWidget *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    AWidget->setAccessibleDescription(AWidget->objectName());
}

// Said as soon as the addresses show it, not after a start that could only time out: the
// module's BOOTP request is a broadcast, which no router passes on.
QString OffSegmentNote(const QString &AsSvrIp, const QString &AsDevIp)
{
    // Only whether WhyNotOnSegment gives a reason matters here; the text shown is the resource
    // string, with the module's address as its first argument and the local one as its second.
    if (WhyNotOnSegment(AsSvrIp.trimmed(), AsDevIp.trimmed()).isEmpty())
        return QString();
    return GetResStr(resFwUpOtherSubnet).arg(AsDevIp.trimmed(), AsSvrIp.trimmed());
}

} // namespace

// Calls QToolButton::sizeHint by its qualified name, because the override below returns this
// function's result and a virtual call would recurse without end. The width is capped at a stub
// caption plus icon: with a full width of 200, a stub of 30 and an icon of 16, the result is
// min(200, 58) = 58.
QSize TStepItem::minimumSizeHint() const
{
    // Room for the step's name and its note on a line each.
    const QSize full = QToolButton::sizeHint();
    return {std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("1. ...")) +
                                       iconSize().width() + 12),
            full.height() + fontMetrics().lineSpacing()};
}

QSize TStepItem::sizeHint() const
{
    // Preferring no more than the minimum keeps a longer caption from asking the layout for more
    // room; the stretch factors in BuildUi share out the real width.
    return minimumSizeHint();
}

void TStepItem::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    // The shortening is done on this option only, so text() keeps the whole caption.
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    const QFontMetrics fm = fontMetrics();
    // At a width of 150 a 16 pixel icon leaves 150 - 20 - 8 = 122 for text, and no icon leaves
    // 142. The outer max keeps a very narrow button from giving a negative width.
    const int room = std::max(0, width() - (opt.icon.isNull() ? 0 : opt.iconSize.width() + 4) - 8);
    // A caption too wide for one line is split before its first parenthesis: "1. Send (waiting)"
    // has note = 8 and becomes "1. Send " above "(waiting)", each part shortened on its own. With
    // no parenthesis (-1), or one at the very start (0), it stays on one line.
    const int note = opt.text.indexOf(QLatin1Char('('));
    if (fm.horizontalAdvance(opt.text) > room && note > 0)
        opt.text = fm.elidedText(opt.text.left(note), Qt::ElideRight, room) + QLatin1Char('\n') +
                   fm.elidedText(opt.text.mid(note), Qt::ElideRight, room);
    else
        opt.text = fm.elidedText(opt.text, Qt::ElideRight, room);
    painter.drawComplexControl(QStyle::CC_ToolButton, opt);
}

void TLoIpComboBox::showPopup()
{
    // Refilling changes the edit text: clear empties it and the first item added becomes current.
    // The typed address is therefore saved first and put back before the list opens.
    const QString typed = currentText();
    QStringList ips;
    GetLocalIpList(ips);
    clear();
    addItems(ips);
    setEditText(typed);
    QComboBox::showPopup();
}

TFrmDevFwUp::TFrmDevFwUp(QWidget *AOwner, std::shared_ptr<ISubject_FwUp> APIFwUpSvr)
    : QDialog(AOwner), FWorkflow(std::make_shared<TFwUpWorkflow>(std::move(APIFwUpSvr)))
{
    setObjectName(QStringLiteral("FrmDevFwUp"));
    setAttribute(Qt::WA_DeleteOnClose);
    // BuildUi must come first, since RetranslateUi writes to the widgets and step items it
    // creates.
    BuildUi();
    RetranslateUi();
    connect(FWorkflow.get(), &TFwUpWorkflow::stepChanged, this, &TFrmDevFwUp::OnStepChanged);
    // The signal's sense is inverted here: true disables the start button, false makes it usable
    // again.
    connect(FWorkflow.get(), &TFwUpWorkflow::enableChanged, this,
            [this](bool AbEnable) { cxButtonStartUp->setEnabled(!AbEnable); });
    connect(FWorkflow.get(), &TFwUpWorkflow::progressChanged, this,
            [this](qint64 AiAcked, qint64 AiTotal) {
                // QProgressBar counts in int, so both values are capped rather than allowed to
                // wrap: a total of 3000000000 becomes 2147483647.
                FProgress->setRange(0, int(qMin<qint64>(AiTotal, INT_MAX)));
                FProgress->setValue(int(qMin<qint64>(AiAcked, INT_MAX)));
            });
}

TFrmDevFwUp::~TFrmDevFwUp()
{
    // A dialog can be destroyed without a close event, for instance by its parent. After a normal
    // close this is the second call to Close.
    FWorkflow->Close();
}

TFrmDevFwUp *TFrmDevFwUp::Open(QWidget *AOwner, std::shared_ptr<ISubject_FwUp> APIFwUpSvr,
                               const QString &AsMac, const QString &AsDevIp, const QString &AsSvrIp,
                               int AiBindingIndex)
{
    // The dialog deletes itself on closing, so the returned pointer is valid only until then.
    auto *dlg = new TFrmDevFwUp(AOwner, std::move(APIFwUpSvr));
    dlg->ParamInit(GIniFwUp.FwUpPath(), AsMac, AsDevIp, AsSvrIp, AiBindingIndex);
    dlg->show();
    return dlg;
}

void TFrmDevFwUp::BuildUi()
{
    // The width is fixed: notes of the steps and messages wrap or shorten inside it.
    setFixedWidth(580);
    resize(580, 203);
    cxLabelDevMac = new QLabel(this);
    cxTextEditDevMac = new QLineEdit(this);
    cxLabelDevIp = new QLabel(this);
    cxTextEditDevIp = new QLineEdit(this);
    cxLabelLoIp = new QLabel(this);
    cxComboBoxLoIp = new TLoIpComboBox(this);
    cxComboBoxLoIp->setEditable(true);
    cxLabelFile = new QLabel(this);
    cxButtonEditFile = new QLineEdit(this);
    cxButtonEditFileEllipsis = new QToolButton(this);
    cxButtonEditFileEllipsis->setText(QStringLiteral("..."));
    cxCheckBoxNoChkMac = new QCheckBox(this);
    cxButtonStartUp = new QPushButton(this);
    cxButtonStartUp->setFixedSize(114, 99);
    lblFwUpMessage = new QLabel(this);
    lblFwUpMessage->setWordWrap(true);
    lblFwUpMessage->setStyleSheet(QStringLiteral("color: #c00000"));
    lblFwUpMessage->hide();
    FProgress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 draws an empty bar; 0 to 0 would show Qt's busy animation.
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    Name(cxLabelDevMac, "cxLabelDevMac");
    Name(cxTextEditDevMac, "cxTextEditDevMac");
    Name(cxLabelDevIp, "cxLabelDevIp");
    Name(cxTextEditDevIp, "cxTextEditDevIp");
    Name(cxLabelLoIp, "cxLabelLoIp");
    Name(cxComboBoxLoIp, "cxComboBoxLoIp");
    Name(cxLabelFile, "cxLabelFile");
    Name(cxButtonEditFile, "cxButtonEditFile");
    Name(cxButtonEditFileEllipsis, "cxButtonEditFileEllipsis");
    Name(cxCheckBoxNoChkMac, "cxCheckBoxNoChkMac");
    Name(cxButtonStartUp, "cxButtonStartUp");
    Name(FProgress, "ProgressBarFwUp");
    Name(lblFwUpMessage, "lblFwUpMessage");
    cxLabelDevMac->setBuddy(cxTextEditDevMac);
    cxLabelDevIp->setBuddy(cxTextEditDevIp);
    cxLabelLoIp->setBuddy(cxComboBoxLoIp);
    cxLabelFile->setBuddy(cxButtonEditFile);

    auto *fields = new QGridLayout;
    fields->addWidget(cxLabelDevMac, 0, 0);
    fields->addWidget(cxTextEditDevMac, 0, 1);
    fields->addWidget(cxLabelDevIp, 0, 2);
    fields->addWidget(cxTextEditDevIp, 0, 3);
    fields->addWidget(cxLabelLoIp, 1, 0);
    fields->addWidget(cxComboBoxLoIp, 1, 1);
    fields->addWidget(cxCheckBoxNoChkMac, 1, 2, 1, 2);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(cxButtonEditFile);
    fileRow->addWidget(cxButtonEditFileEllipsis);
    fields->addWidget(cxLabelFile, 2, 0);
    fields->addLayout(fileRow, 2, 1, 1, 3);
    fields->addWidget(lblFwUpMessage, 3, 1, 1, 3);
    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(cxButtonStartUp);

    auto *steps = new QHBoxLayout;
    for (int i = 0; i < TFwUpWorkflow::CStepCount; ++i) {
        if (i > 0) {
            auto *arrow = new QLabel(QStringLiteral(">"), this);
            arrow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            steps->addWidget(arrow);
        }
        auto *item = new TStepItem(this);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setAutoRaise(true);
        item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        item->setObjectName(QStringLiteral("RzPathBar1Item%1").arg(i));
        item->setAccessibleDescription(item->objectName());
        FStepItems[size_t(i)] = item;
        steps->addWidget(item, 1);
    }

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(FProgress);
    main->addLayout(steps);

    // textEdited fires for typing but not for setText, so this handler does not trigger itself.
    // setText moves the cursor to the end, hence the saved position.
    connect(cxTextEditDevMac, &QLineEdit::textEdited, this, [this](const QString &AText) {
        const int pos = cxTextEditDevMac->cursorPosition();
        cxTextEditDevMac->setText(AText.toUpper());
        cxTextEditDevMac->setCursorPosition(pos);
    });
    // textChanged also fires for setText, so a path set by ParamInit or OnBrowse passes through
    // OnFileChanged too.
    connect(cxButtonEditFile, &QLineEdit::textChanged, this, &TFrmDevFwUp::OnFileChanged);
    connect(cxTextEditDevIp, &QLineEdit::textEdited, this, &TFrmDevFwUp::ShowSegmentNote);
    connect(cxComboBoxLoIp, &QComboBox::currentTextChanged, this, &TFrmDevFwUp::ShowSegmentNote);
    connect(cxButtonEditFileEllipsis, &QToolButton::clicked, this, &TFrmDevFwUp::OnBrowse);
    connect(cxButtonStartUp, &QPushButton::clicked, this, &TFrmDevFwUp::OnStartUp);
}

void TFrmDevFwUp::RetranslateUi()
{
    setWindowTitle(GetResStr(resCptFwForm));
    cxLabelDevMac->setText(GetResStr(resCptcxLabelDevMac));
    cxLabelDevIp->setText(GetResStr(resCptcxLabelDevIp));
    cxLabelLoIp->setText(GetResStr(resCptcxLabelLoIp));
    cxLabelFile->setText(GetResStr(resCptcxLabelFile));
    cxCheckBoxNoChkMac->setText(GetResStr(resCptcxCheckBoxNoChkMac));
    cxButtonStartUp->setText(GetResStr(resCptcxButtonStartUp));
    for (int i = 0; i < TFwUpWorkflow::CStepCount; ++i)
        OnStepChanged(i);
    // Only the note is rebuilt. Without the flag, this call would overwrite a Start error with the
    // note or with nothing.
    if (FbSegmentNote)
        ShowSegmentNote();
}

void TFrmDevFwUp::ParamInit(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                            const QString &AsSvrIp, int AiBindingIndex)
{
    cxTextEditDevMac->setText(AsMac.toUpper());
    cxTextEditDevIp->setText(AsDevIp);
    cxComboBoxLoIp->setEditText(AsSvrIp);
    cxButtonEditFile->setText(AsFileName);
    FiBindingIndex = AiBindingIndex;
    cxCheckBoxNoChkMac->setChecked(GIniFwUp.FwUpChkMac());
    FWorkflow->ParamInit(AsFileName, AsMac, AsDevIp, AsSvrIp, AiBindingIndex);
    // Needed because setText on the module's address box does not emit textEdited.
    ShowSegmentNote();
}

void TFrmDevFwUp::ShowSegmentNote()
{
    const QString note = OffSegmentNote(cxComboBoxLoIp->currentText(), cxTextEditDevIp->text());
    ShowMessage(note);
    FbSegmentNote = !note.isEmpty();
}

void TFrmDevFwUp::OnStartUp()
{
    // Cleared before Start, so that progress signalled during the start is not wiped afterwards.
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    FWorkflow->setNoChkMac(cxCheckBoxNoChkMac->isChecked());
    FWorkflow->Start(cxButtonEditFile->text(), cxTextEditDevMac->text(), cxTextEditDevIp->text(),
                     cxComboBoxLoIp->currentText(), FiBindingIndex);
    // The workflow refuses a module behind a router too; the note says it in the window's
    // language.
    const QString note = OffSegmentNote(cxComboBoxLoIp->currentText(), cxTextEditDevIp->text());
    // The note replaces the error only when Start was refused. A note without an error hides the
    // label, and an error without a note is shown as it is.
    const bool byNote = !note.isEmpty() && !FWorkflow->StartError().isEmpty();
    ShowMessage(byNote ? note : FWorkflow->StartError());
    FbSegmentNote = byNote;
}

void TFrmDevFwUp::ShowMessage(const QString &AsText)
{
    lblFwUpMessage->setText(AsText);
    lblFwUpMessage->setVisible(!AsText.isEmpty());
}

void TFrmDevFwUp::OnStepChanged(int AiIndex)
{
    if (AiIndex < 0 || AiIndex >= TFwUpWorkflow::CStepCount)
        return;
    QToolButton *item = FStepItems[size_t(AiIndex)];
    item->setText(FWorkflow->StepCaption(AiIndex));
    item->setToolTip(item->text());
    // The empty icon removes the mark of an earlier failure when the step is run again.
    item->setIcon(FWorkflow->Step(AiIndex).IsError
                      ? style()->standardIcon(QStyle::SP_MessageBoxCritical)
                      : QIcon());
}

void TFrmDevFwUp::OnFileChanged(const QString &AsText)
{
    // Half-typed paths and folders fail this test, so the remembered path is replaced only by that
    // of an existing file.
    if (QFileInfo(AsText).isFile()) {
        GIniFwUp.setFwUpPath(AsText);
        cxButtonEditFile->setToolTip(AsText);
    } else {
        cxButtonEditFile->setToolTip(GetResStr(resSpecifyCorrectFile));
    }
}

void TFrmDevFwUp::OnBrowse()
{
    const QString chosen = FwUpOpenFile(this, QFileInfo(cxButtonEditFile->text()).absolutePath(),
                                        QStringLiteral("Bin File (*.bin);;All File (*)"));
    // An empty answer means cancelled and leaves the current path alone.
    if (!chosen.isEmpty())
        cxButtonEditFile->setText(chosen);
}

void TFrmDevFwUp::closeEvent(QCloseEvent *AEvent)
{
    // Qt defers the deletion of a closed dialog, so the workflow is ended here instead of waiting
    // for the destructor.
    FWorkflow->Close();
    QDialog::closeEvent(AEvent);
}

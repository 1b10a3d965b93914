/*
 * Builds the log view and the two objects that feed it: a sink writing into the view's document
 * and the main console writing into the sink. Each append scrolls the view to its end. The owner
 * adds the lower pane through SetBottom and frees the console through FreeMainLog before the rest
 * goes.
 */
#include "window/uLogPane.h"

#include "log/uLogSink.h"
#include "log/uRichEditCtrl.h"
#include "ui/uNamed.h"
#include "ui/uResStrings.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

TLogPane::TLogPane(QWidget *AParent) : QGroupBox(GetResStr(resCptLog), AParent)
{
    Named(this, QStringLiteral("cxGroupBoxLog"));
    cxSplitter4 = Named(new QSplitter(Qt::Vertical, this), QStringLiteral("cxSplitter4"));
    cxSplitter4->setChildrenCollapsible(false);
    cxRichEditLog = Named(new QPlainTextEdit(cxSplitter4), QStringLiteral("cxRichEditLog"));
    cxRichEditLog->setReadOnly(true);
    cxRichEditLog->setFrameShape(QFrame::NoFrame);
    cxRichEditLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    cxRichEditLog->setMinimumHeight(80);
    cxSplitter4->addWidget(cxRichEditLog);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(cxSplitter4);

    // The sink writes to the document rather than the widget, and lives on as a child after the
    // console is freed.
    FSink = new TLogSink(cxRichEditLog->document(), this);
    // Follow the newest line.
    connect(FSink, &TLogSink::linesAppended, cxRichEditLog, [this] {
        QScrollBar *bar = cxRichEditLog->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
    FMainLog = std::make_unique<TRichEditCtrl>(FSink);
    FMainLog->setHeadFilter(CDefHeadFilter);
    FMainLog->setMsgFontSize(12);
}

TLogPane::~TLogPane() = default;

void TLogPane::SetBottom(QWidget *AWidget)
{
    AWidget->setMinimumHeight(80);
    cxSplitter4->addWidget(AWidget);
    // Extra height goes to index 0, the log; index 1 is AWidget only if SetBottom is called once.
    cxSplitter4->setStretchFactor(0, 1);
    cxSplitter4->setStretchFactor(1, 0);
    // The log gets the height; the send box about its editor's 76 px and its buttons.
    cxSplitter4->setSizes({1000, 120});
}

void TLogPane::Clear()
{
    FSink->Clear();
}

void TLogPane::FreeMainLog()
{
    // From here on MainLog() returns null.
    FMainLog.reset();
}

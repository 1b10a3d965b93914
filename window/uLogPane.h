#pragma once
// The log side of the window: the log view fed by the shared log sink, the main log console,
// and, behind a splitter below it, whatever the owner puts there (the send box).

#include <QGroupBox>
#include <memory>

class QPlainTextEdit;
class QSplitter;
class TLogSink;
class TRichEditCtrl;

class TLogPane : public QGroupBox
{
    Q_OBJECT
public:
    explicit TLogPane(QWidget *AParent = nullptr);
    ~TLogPane() override;

    QPlainTextEdit *LogEdit() const { return cxRichEditLog; }
    TLogSink *Sink() const { return FSink; }
    TRichEditCtrl *MainLog() const { return FMainLog.get(); }
    QSplitter *Splitter() const { return cxSplitter4; }
    // Puts AWidget below the log, behind the splitter.
    void SetBottom(QWidget *AWidget);
    // Empties the log of every console writing into it.
    void Clear();
    // Frees the main console first at the end of the window (nothing may log through it later).
    void FreeMainLog();

private:
    QSplitter *cxSplitter4;
    QPlainTextEdit *cxRichEditLog;
    TLogSink *FSink; // child of this object
    std::unique_ptr<TRichEditCtrl> FMainLog;
};

#pragma once
// The free-text send box below the log: any text to every selected module (on a serial line,
// to the one module), by the send button or Ctrl+Enter, and a button that empties the editor
// and the log.

#include <QWidget>
#include <functional>

class ISend;
class QAction;
class TRichEditCtrl;
class QPlainTextEdit;
class QToolButton;

class TSendBox : public QWidget
{
    Q_OBJECT
public:
    // AClearLog empties the log view; AMainLog gives the log for the no-selection hint.
    TSendBox(std::function<ISend *()> ACurrentSend, std::function<void()> AClearLog,
             std::function<TRichEditCtrl *()> AMainLog, QWidget *AParent = nullptr);

    QPlainTextEdit *Editor() const { return cxRichEditSend; }
    QAction *SendAction() const { return ActionSend; }

    // The text as it goes out: every line break as CR LF (a module reads a lone LF as part of
    // the command); a text beginning with "AT" (any case) that ends neither in CR nor in CR LF
    // gets CR LF at its end.
    static QString WithLineEnd(const QString &AsText);

Q_SIGNALS:
    // The editor's text changed (the debug switch listens).
    void textEdited(const QString &AsText);

private:
    void ActionSendExecute();
    void Clear();

    std::function<ISend *()> FCurrentSend;
    std::function<void()> FClearLog;
    std::function<TRichEditCtrl *()> FMainLog;
    QPlainTextEdit *cxRichEditSend;
    QAction *ActionSend;
    QToolButton *cxButton9;
    QToolButton *cxButton10;
};

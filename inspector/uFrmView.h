#pragma once
// A diagnostic window over a live window: lists its named components and shows and edits the
// properties of the one picked.

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTableWidget;
class QSplitter;

class TfrmView : public QWidget
{
    Q_OBJECT

public:
    // ARoot is the window looked at; the inspector has no owner of its own, closes when ARoot
    // is closed and never keeps the application running.
    explicit TfrmView(QWidget *ARoot);

    // The root's name, then every named object it owns, in creation order.
    void FillList();
    // The object of a list entry's text: the root itself or the named object below it.
    QObject *ComponentByName(const QString &AsName) const;
    void Inspect(QObject *AObject);
    QObject *Inspected() const { return FInspected; }

    void SearchChanged(const QString &AsText);
    void SearchNext();
    void ListClick();

    // Draws a 4 px frame along the inside of the widget for a moment (a short-lived overlay).
    static void FlashOutline(QWidget *AWidget);

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FillInspector();
    void WriteProperty(int AiRow, const QVariant &AValue);
    bool Matches(int AiRow, const QString &AsUpper) const;

    QPointer<QWidget> FRoot;
    QPointer<QObject> FInspected;
    QLineEdit *cxTextEdit1;
    QListWidget *cxListBoxComponents;
    QTableWidget *Inspector;
    bool FbFilling = false;
};

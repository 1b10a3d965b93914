#pragma once
// The editor cells of a command row: one per parameter of the command, its editor chosen by the
// parameter's editor kind, and the row widget that holds them side by side with "," between.

#include "grid/uGridLook.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QKeyEvent;
class QLineEdit;
class TOdrParam;

// Editor kinds, by the name of an editor-properties class in the database's param_type.
enum class TCellKind
{
    ComboBox,   // "TcxComboBoxProperties": drop-down of the comma text of the choices
    RadioGroup, // "TcxRadioGroupProperties": one button per choice, two columns
    TextEdit,   // "TcxTextEditProperties": single-line text
    Label,      // "TcxLabelProperties": a value the module reports and the user cannot set
    SecretEdit, // "TcxSecretEditProperties": a key, masked, with a button that reveals it
    Unknown     // any other kind: plain text without initial value
};
TCellKind CellKindOf(const QString &AsParamType);

class TGridCell : public QWidget
{
    Q_OBJECT
public:
    // Bound to AParam (owned by its order, not by the cell). The caption label is shown when
    // AbShowCaption is set (rows of several cells).
    TGridCell(TOdrParam *AParam, const QString &AsCaption, bool AbShowCaption,
              QWidget *AParent = nullptr);

    TOdrParam *Param() const { return FParam; }
    const QString &Caption() const { return FsCaption; }
    // A new caption (the interface language changed); the label follows when it is shown.
    void SetCaption(const QString &AsCaption);
    // The help text in the language of the moment: the tool tip and what a screen reader reads.
    void SetHint(const QString &AsHint);
    TCellKind Kind() const { return FKind; }
    // The cell's value as text; empty when nothing is chosen or typed.
    QString Value() const;
    // Shows AsValue without counting as an edit. A value outside the choices stays the cell's
    // value: a drop-down shows it as an extra entry, a radio group as an extra button.
    void SetValue(const QString &AsValue);
    // Shows no value and says so: the module's read ended before this cell was read.
    void SetNotRead(const QString &AsHint);
    // Picture of the image list in front of the cell; CPicNone for none.
    int Picture() const { return FiPicture; }
    void SetPicture(int AiIndex);
    // Lets the user change the value; a Label cell stays read-only.
    void SetEditable(bool AbEditable);
    bool IsEditable() const { return FbEditable; }
    // The widget the user edits (for a secret, the masked field).
    QWidget *Editor() const { return FEditor; }
    // The widget Tab moves to (a radio group's checked button); null for a cell Tab skips.
    QWidget *FocusTarget() const;
    // A value chosen by keys and not committed yet (Enter, or the focus leaving the cell,
    // commits it; Escape puts the shown value back).
    bool IsPending() const { return FbPending; }
    // A change not committed yet: chosen by keys, or typed and not yet ended by Enter.
    bool IsEditing() const;

Q_SIGNALS:
    // The user committed a changed value: a choice by mouse, Enter, or leaving the cell after
    // a change by keys (a programmatic SetValue never raises it).
    void valueEdited(TGridCell *ACell);
    // A mouse button was released over the cell.
    void released(TGridCell *ACell);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QWidget *MakeComboBox();
    QWidget *MakeRadioGroup();
    QWidget *MakeLineEdit();
    void UserChanged();
    void Commit();
    bool IsChoiceEditor(const QObject *AObject) const;
    // A key press for a drop-down or a radio button, handled with FbInKey set.
    bool ChoiceKey(QObject *AWatched, QKeyEvent *AKey);

    TOdrParam *FParam;
    QString FsCaption;
    TCellKind FKind;
    QString FsShown;        // the value last shown or edited, to tell a real change
    bool FbInKey = false;   // a drop-down or radio button is handling a key press
    bool FbPending = false; // changed by keys, not committed yet
    int FiPicture = CPicNone;
    bool FbEditable = true;
    QLabel *FPicture = nullptr;
    QWidget *FEditor = nullptr;
    QComboBox *FCombo = nullptr;
    QButtonGroup *FRadios = nullptr;
    QAbstractButton *FOutside = nullptr; // a radio group's button for a value outside its choices
    QLineEdit *FEdit = nullptr;
};

// The value area of one command row: its cells side by side, separated by ","; cells that do
// not fit continue on the next line.
class TCmdRowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TCmdRowWidget(QWidget *AParent = nullptr);

    void AddCell(TGridCell *ACell);
    // The width the grid gives the value area; the height follows from it.
    void SetAvailWidth(int AiWidth);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    const QList<TGridCell *> &Cells() const { return FCells; }
    TValueStyle ValueStyle() const { return FStyle; }
    void SetValueStyle(TValueStyle AStyle);

Q_SIGNALS:
    // The height the cells need changed (a cell grew or shrank).
    void heightChanged();

protected:
    bool event(QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QList<TGridCell *> FCells;
    TValueStyle FStyle = TValueStyle::Default;
    int FiAvailWidth = 0;
    int FiLastHeight = -1;
};

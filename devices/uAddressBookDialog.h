#pragma once
// TfrmAddressBook: the address book in the window. Entries (addresses, name, group) are listed
// with a tick each; the fields below add, change and remove them, every change is written to
// the book's file at once; import and export go through the dialog seam's file dialogs. The
// ticked entries, or a whole group ticked at once, are searched on request. Not modal.

#include "base/uAddressTargets.h"
#include "store/uAddressBook.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TfrmAddressBook : public QDialog
{
    Q_OBJECT
public:
    TfrmAddressBook(const QString &AsFile, QWidget *AParent = nullptr);

    // Reads the file again (a missing one is an empty book); problems are shown in the dialog.
    void Load();
    const TAddressBook &Book() const { return FBook; }
    QTreeWidget *List() const { return cxTreeAddrBook; }
    // The addresses of the ticked entries; false with the reason when none is ticked.
    bool TickedTargets(TAddressTargets &ATargets, QString &AsError) const;
    // Ticks every entry of the group (all entries for an empty group).
    void TickGroup(const QString &AsGroup);
    void RetranslateUi();

Q_SIGNALS:
    void sweepRequested(const TAddressTargets &ATargets);

private:
    void BuildUi();
    void Refill();
    void FillFields();
    TAddressBookEntry FieldsEntry() const;
    void AddEntry();
    void ReplaceEntry();
    void RemoveEntry();
    void Import();
    void Export();
    void SearchTicked();
    // Writes the book; a failure is told.
    void Store();
    void ShowProblems(const QStringList &AProblems);
    int CurrentIndex() const;

    TAddressBook FBook;
    QString FsFile;
    QTreeWidget *cxTreeAddrBook;
    QLabel *cxLabelAddrBookAddresses;
    QLineEdit *cxEditAddrBookAddresses;
    QLabel *cxLabelAddrBookName;
    QLineEdit *cxEditAddrBookName;
    QLabel *cxLabelAddrBookGroup;
    QComboBox *cxComboAddrBookGroup;
    QPushButton *cxButtonAddrBookAdd;
    QPushButton *cxButtonAddrBookReplace;
    QPushButton *cxButtonAddrBookRemove;
    QPushButton *cxButtonAddrBookImport;
    QPushButton *cxButtonAddrBookExport;
    QComboBox *cxComboAddrBookPick;
    QPushButton *cxButtonAddrBookTickGroup;
    QPushButton *cxButtonAddrBookSearch;
    QPushButton *cxButtonAddrBookClose;
    QLabel *cxLabelAddrBookProblems;
};

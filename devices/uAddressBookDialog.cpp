/*
 * Lists, edits and searches the entries of an address book held in FBook, with the tree rows in
 * the order of the entries, so that a row number is also an entry number. The constructor builds
 * the widgets and sets their texts; Load then reads the file and fills the list. Adding, replacing
 * and removing change FBook first, then write it with Store and rebuild the rows with Refill, so
 * the tree is a copy and not the source. Ticks live in the rows alone: SearchTicked gathers them
 * through TickedTargets and hands the addresses out with sweepRequested.
 */
#include "devices/uAddressBookDialog.h"

#include "ui/uDialogs.h"
#include "ui/uNamed.h"
#include "ui/uReachResStr.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order is shared with the header labels in RetranslateUi and the texts given to each row in
// Refill; a column moved here has to move there too.
enum TColumn
{
    acAddresses,
    acName,
    acGroup
};

// Qt splits the filters at the double semicolon; import and export offer the same two.
const QString CFilter = QStringLiteral("Address book (*.txt *.ini);;All files (*)");

// Creates a child widget of AParent, which deletes it, and gives it its name in the same step;
// AsName is read as Latin-1.
template <typename T> T *Make(QWidget *AParent, const char *AsName)
{
    return Named(new T(AParent), QString::fromLatin1(AsName));
}

} // namespace

// Only remembers the file name. The list stays empty until Load is called, so that errors of
// reading can be shown over a finished dialog.
TfrmAddressBook::TfrmAddressBook(const QString &AsFile, QWidget *AParent)
    : QDialog(AParent), FsFile(AsFile)
{
    Named(this, QStringLiteral("frmAddressBook"));
    BuildUi();
    RetranslateUi();
}

// Creates the widgets without their captions, which RetranslateUi sets, so it has to run first.
// The signals are connected last, when the widgets they join exist.
void TfrmAddressBook::BuildUi()
{
    resize(560, 420);
    cxTreeAddrBook = Make<QTreeWidget>(this, "cxTreeAddrBook");
    cxTreeAddrBook->setRootIsDecorated(false);
    cxTreeAddrBook->setUniformRowHeights(true);
    cxTreeAddrBook->setColumnCount(3);
    cxTreeAddrBook->header()->setStretchLastSection(true);
    cxTreeAddrBook->setColumnWidth(acAddresses, 200);
    cxTreeAddrBook->setColumnWidth(acName, 160);
    cxLabelAddrBookAddresses = Make<QLabel>(this, "cxLabelAddrBookAddresses");
    cxEditAddrBookAddresses = Make<QLineEdit>(this, "cxEditAddrBookAddresses");
    cxLabelAddrBookName = Make<QLabel>(this, "cxLabelAddrBookName");
    cxEditAddrBookName = Make<QLineEdit>(this, "cxEditAddrBookName");
    cxLabelAddrBookGroup = Make<QLabel>(this, "cxLabelAddrBookGroup");
    cxComboAddrBookGroup = Make<QComboBox>(this, "cxComboAddrBookGroup");
    // Editable, so that a new group can be typed as well as an existing one chosen.
    cxComboAddrBookGroup->setEditable(true);
    cxLabelAddrBookAddresses->setBuddy(cxEditAddrBookAddresses);
    cxLabelAddrBookName->setBuddy(cxEditAddrBookName);
    cxLabelAddrBookGroup->setBuddy(cxComboAddrBookGroup);
    cxButtonAddrBookAdd = Make<QPushButton>(this, "cxButtonAddrBookAdd");
    cxButtonAddrBookReplace = Make<QPushButton>(this, "cxButtonAddrBookReplace");
    cxButtonAddrBookRemove = Make<QPushButton>(this, "cxButtonAddrBookRemove");
    cxButtonAddrBookImport = Make<QPushButton>(this, "cxButtonAddrBookImport");
    cxButtonAddrBookExport = Make<QPushButton>(this, "cxButtonAddrBookExport");
    cxComboAddrBookPick = Make<QComboBox>(this, "cxComboAddrBookPick");
    cxButtonAddrBookTickGroup = Make<QPushButton>(this, "cxButtonAddrBookTickGroup");
    cxButtonAddrBookSearch = Make<QPushButton>(this, "cxButtonAddrBookSearch");
    cxButtonAddrBookClose = Make<QPushButton>(this, "cxButtonAddrBookClose");
    cxLabelAddrBookProblems = Make<QLabel>(this, "cxLabelAddrBookProblems");
    cxLabelAddrBookProblems->setWordWrap(true);
    cxLabelAddrBookProblems->setStyleSheet(QStringLiteral("color: #c00000"));
    cxLabelAddrBookProblems->hide();
    // Enter in a field must not close the dialog through a default button.
    for (QPushButton *button :
         {cxButtonAddrBookAdd, cxButtonAddrBookReplace, cxButtonAddrBookRemove,
          cxButtonAddrBookImport, cxButtonAddrBookExport, cxButtonAddrBookTickGroup,
          cxButtonAddrBookSearch, cxButtonAddrBookClose})
        button->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(cxLabelAddrBookAddresses, 0, 0);
    fields->addWidget(cxEditAddrBookAddresses, 0, 1);
    fields->addWidget(cxLabelAddrBookName, 1, 0);
    fields->addWidget(cxEditAddrBookName, 1, 1);
    fields->addWidget(cxLabelAddrBookGroup, 2, 0);
    fields->addWidget(cxComboAddrBookGroup, 2, 1);
    auto *edits = new QHBoxLayout;
    for (QPushButton *button :
         {cxButtonAddrBookAdd, cxButtonAddrBookReplace, cxButtonAddrBookRemove,
          cxButtonAddrBookImport, cxButtonAddrBookExport})
        edits->addWidget(button);
    auto *bottom = new QHBoxLayout;
    // The stretch factor of 1 goes to the combo box and to the empty space after it, while the
    // buttons keep their own width.
    bottom->addWidget(cxComboAddrBookPick, 1);
    bottom->addWidget(cxButtonAddrBookTickGroup);
    bottom->addStretch(1);
    bottom->addWidget(cxButtonAddrBookSearch);
    bottom->addWidget(cxButtonAddrBookClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(cxTreeAddrBook, 1);
    main->addWidget(cxLabelAddrBookProblems);
    main->addLayout(fields);
    main->addLayout(edits);
    main->addLayout(bottom);

    // Fires for a change made by code as well as by the user, so Refill and AddEntry also reach
    // FillFields through it.
    connect(cxTreeAddrBook, &QTreeWidget::currentItemChanged, this, &TfrmAddressBook::FillFields);
    connect(cxButtonAddrBookAdd, &QPushButton::clicked, this, &TfrmAddressBook::AddEntry);
    connect(cxButtonAddrBookReplace, &QPushButton::clicked, this, &TfrmAddressBook::ReplaceEntry);
    connect(cxButtonAddrBookRemove, &QPushButton::clicked, this, &TfrmAddressBook::RemoveEntry);
    connect(cxButtonAddrBookImport, &QPushButton::clicked, this, &TfrmAddressBook::Import);
    connect(cxButtonAddrBookExport, &QPushButton::clicked, this, &TfrmAddressBook::Export);
    // The group is taken from the item data and not from its text: the first item shows a
    // translated caption but carries an empty string, which TickGroup reads as all entries.
    connect(cxButtonAddrBookTickGroup, &QPushButton::clicked, this,
            [this] { TickGroup(cxComboAddrBookPick->currentData().toString()); });
    connect(cxButtonAddrBookSearch, &QPushButton::clicked, this, &TfrmAddressBook::SearchTicked);
    connect(cxButtonAddrBookClose, &QPushButton::clicked, this, &QDialog::close);
}

// Sets the texts anew without touching rows, ticks or typed input, so it can be called again after
// a change of language.
void TfrmAddressBook::RetranslateUi()
{
    setWindowTitle(GetResStr(resCptAddrBook));
    cxTreeAddrBook->setHeaderLabels({GetResStr(resCptAddrBookAddresses),
                                     GetResStr(resCptAddrBookName),
                                     GetResStr(resCptAddrBookGroup)});
    cxLabelAddrBookAddresses->setText(GetResStr(resCptAddrBookAddresses));
    cxLabelAddrBookName->setText(GetResStr(resCptAddrBookName));
    cxLabelAddrBookGroup->setText(GetResStr(resCptAddrBookGroup));
    cxTreeAddrBook->setAccessibleName(GetResStr(resCptAddrBook));
    // The typed part of the group field is a field of its own for a screen reader.
    if (QLineEdit *typed = cxComboAddrBookGroup->lineEdit())
        typed->setAccessibleName(GetResStr(resCptAddrBookGroup));
    cxEditAddrBookAddresses->setPlaceholderText(GetResStr(resHintSearchRanges));
    cxButtonAddrBookAdd->setText(GetResStr(resCptAddrBookAdd));
    cxButtonAddrBookReplace->setText(GetResStr(resCptAddrBookReplace));
    cxButtonAddrBookRemove->setText(GetResStr(resCptAddrBookRemove));
    cxButtonAddrBookImport->setText(GetResStr(resCptAddrBookImport));
    cxButtonAddrBookExport->setText(GetResStr(resCptAddrBookExport));
    cxButtonAddrBookTickGroup->setText(GetResStr(resCptAddrBookTickGroup));
    cxButtonAddrBookSearch->setText(GetResStr(resCptAddrBookSearch));
    cxButtonAddrBookClose->setText(GetResStr(resCptAddrBookClose));
    // Only the first item is a translated text, the others are group names. The combo box is still
    // empty when the constructor calls this, hence the count.
    if (cxComboAddrBookPick->count() > 0)
        cxComboAddrBookPick->setItemText(0, GetResStr(resCptAddrBookAllGroups));
    ShowProblems(FBook.Problems());
}

// After a failed read the list is still rebuilt, so that it shows what FBook holds now and not the
// rows of an earlier read.
void TfrmAddressBook::Load()
{
    QString why;
    if (!FBook.Load(FsFile, why))
        TDialogs::Error(this, GetResStr(resAddrBookNotRead).arg(why));
    Refill();
    ShowProblems(FBook.Problems());
}

// Hides the label when there is nothing to tell, so it takes no room in the layout; several
// problems are joined into one text.
void TfrmAddressBook::ShowProblems(const QStringList &AProblems)
{
    cxLabelAddrBookProblems->setVisible(!AProblems.isEmpty());
    cxLabelAddrBookProblems->setText(
        AProblems.isEmpty()
            ? QString()
            : GetResStr(resAddrBookKeptLines).arg(AProblems.join(QStringLiteral("; "))));
}

// Rebuilds the rows and both group lists from FBook. Ticks are carried over by the text of the
// entry, the current row by its number. An entry whose text was changed by ReplaceEntry therefore
// loses its tick, while entries that merely moved up after a removal keep theirs.
void TfrmAddressBook::Refill()
{
    // Ticks and the current row survive a refill where their entry is still there.
    QSet<QString> ticked;
    for (int i = 0; i < cxTreeAddrBook->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = cxTreeAddrBook->topLevelItem(i);
        if (item->checkState(acAddresses) == Qt::Checked)
            ticked.insert(TAddressBook::ToLine(
                {item->text(acAddresses), item->text(acName), item->text(acGroup)}));
    }
    // Ticks and current row have to be read before clear(), which deletes the items. FBook may
    // already have changed by now, so the old rows are the only record of them.
    const int current = CurrentIndex();
    cxTreeAddrBook->clear();
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < FBook.Count(); ++i) {
        const TAddressBookEntry entry = FBook.Entry(i);
        auto *item = new QTreeWidgetItem({entry.sAddresses, entry.sName, entry.sGroup});
        // The tick is held in the first column; the flag lets the user toggle it there.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(acAddresses, ticked.contains(TAddressBook::ToLine(entry))
                                             ? Qt::Checked
                                             : Qt::Unchecked);
        items.append(item);
    }
    cxTreeAddrBook->addTopLevelItems(items);
    // The row number may now belong to another entry: with row 2 of five removed, the former row 3
    // becomes current. With the last row, 4, removed, only 0 to 3 are left and no row is made
    // current. Setting the row also loads its entry into the fields.
    if (current >= 0 && current < cxTreeAddrBook->topLevelItemCount())
        cxTreeAddrBook->setCurrentItem(cxTreeAddrBook->topLevelItem(current));

    // Read after the current row was set, since that may have changed the group text; clear()
    // would lose it, so it is put back below.
    const QString typedGroup = cxComboAddrBookGroup->currentText();
    const QString picked = cxComboAddrBookPick->currentData().toString();
    const QStringList groups = FBook.Groups();
    cxComboAddrBookGroup->clear();
    cxComboAddrBookGroup->addItems(groups);
    cxComboAddrBookGroup->setEditText(typedGroup);
    cxComboAddrBookPick->clear();
    cxComboAddrBookPick->addItem(GetResStr(resCptAddrBookAllGroups), QString());
    for (const QString &group : groups)
        cxComboAddrBookPick->addItem(group, group);
    // findData gives -1 when the picked group no longer exists; the choice then falls back to item
    // 0, all groups.
    cxComboAddrBookPick->setCurrentIndex(std::max(0, cxComboAddrBookPick->findData(picked)));
}

// Gives -1 when no row is current. The callers use the number directly on FBook, which holds while
// the rows match the entries.
int TfrmAddressBook::CurrentIndex() const
{
    QTreeWidgetItem *item = cxTreeAddrBook->currentItem();
    return item == nullptr ? -1 : cxTreeAddrBook->indexOfTopLevelItem(item);
}

void TfrmAddressBook::FillFields()
{
    const int index = CurrentIndex();
    // While the rows are being cleared no item is current; returning here leaves the typed text in
    // place.
    if (index < 0 || index >= FBook.Count())
        return;
    const TAddressBookEntry entry = FBook.Entry(index);
    cxEditAddrBookAddresses->setText(entry.sAddresses);
    cxEditAddrBookName->setText(entry.sName);
    cxComboAddrBookGroup->setEditText(entry.sGroup);
}

// Blanks around the three texts are dropped here, so that adding and replacing treat the input
// alike. Whether the entry is acceptable is left to FBook, which gives the reason for a refusal.
TAddressBookEntry TfrmAddressBook::FieldsEntry() const
{
    return {cxEditAddrBookAddresses->text().trimmed(), cxEditAddrBookName->text().trimmed(),
            cxComboAddrBookGroup->currentText().trimmed()};
}

// A refused entry changes neither file nor list, and the typed text stays for correction. If only
// the writing fails, Store tells so, but the entry remains in FBook and is listed.
void TfrmAddressBook::AddEntry()
{
    QString why;
    if (!FBook.Append(FieldsEntry(), why)) {
        TDialogs::Error(this, why);
        return;
    }
    Store();
    Refill();
    // Relies on Append putting the new entry last; Refill alone would go back to the row that was
    // current before.
    cxTreeAddrBook->setCurrentItem(cxTreeAddrBook->topLevelItem(FBook.Count() - 1));
}

// Overwrites the current entry with the fields and does nothing without a current row. Its number
// is unchanged, so Refill makes the same row current again.
void TfrmAddressBook::ReplaceEntry()
{
    const int index = CurrentIndex();
    if (index < 0)
        return;
    QString why;
    if (!FBook.Replace(index, FieldsEntry(), why)) {
        TDialogs::Error(this, why);
        return;
    }
    Store();
    Refill();
}

// Removes the current entry, not the ticked ones, and does so without asking.
void TfrmAddressBook::RemoveEntry()
{
    const int index = CurrentIndex();
    if (index < 0)
        return;
    FBook.Remove(index);
    Store();
    Refill();
}

void TfrmAddressBook::Import()
{
    const QString file = TDialogs::OpenFileName(this, GetResStr(resCptAddrBookImport),
                                                QFileInfo(FsFile).absolutePath(), CFilter);
    // An empty name means that the file dialog was cancelled.
    if (file.isEmpty())
        return;
    QStringList problems;
    QString why;
    const int added = FBook.Import(file, problems, why);
    // A negative count is a failure with its reason in why. Zero is a valid result: nothing is
    // written, but the message still comes and names the lines with problems.
    if (added < 0) {
        TDialogs::Error(this, why);
        return;
    }
    if (added > 0)
        Store();
    Refill();
    QString text = GetResStr(resAddrBookImported).arg(added);
    if (!problems.isEmpty())
        text += QStringLiteral("\n") +
                GetResStr(resAddrBookKeptLines).arg(problems.join(QStringLiteral("; ")));
    TDialogs::Message(this, problems.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                      windowTitle(), text);
}

// Writes the group chosen in the pick box, not the ticked entries; with the first item chosen the
// group passed on is empty.
void TfrmAddressBook::Export()
{
    const QString file = TDialogs::SaveFileName(this, GetResStr(resCptAddrBookExport),
                                                QFileInfo(FsFile).absolutePath(), CFilter);
    if (file.isEmpty())
        return;
    QString why;
    if (!FBook.Export(file, cxComboAddrBookPick->currentData().toString(), why))
        TDialogs::Error(this, why);
}

// Takes nothing back when writing fails: FBook keeps the change, and the next successful call
// writes it as well.
void TfrmAddressBook::Store()
{
    QString why;
    if (!FBook.Save(FsFile, why))
        TDialogs::Error(this, GetResStr(resAddrBookNotSaved).arg(why));
}

// Adds ticks and removes none, so calls for several groups add up. Names are compared exactly,
// with upper and lower case told apart.
void TfrmAddressBook::TickGroup(const QString &AsGroup)
{
    for (int i = 0; i < cxTreeAddrBook->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = cxTreeAddrBook->topLevelItem(i);
        if (AsGroup.isEmpty() || item->text(acGroup) == AsGroup)
            item->setCheckState(acAddresses, Qt::Checked);
    }
}

bool TfrmAddressBook::TickedTargets(TAddressTargets &ATargets, QString &AsError) const
{
    // Emptied first, so that targets left from an earlier call are not searched again. When an
    // entry is refused midway, those added before it remain, so ATargets is of use only after
    // true.
    ATargets.Clear();
    // Ticks come from the row and addresses from the entry of the same number; the double bound
    // keeps both reads in range.
    for (int i = 0; i < cxTreeAddrBook->topLevelItemCount() && i < FBook.Count(); ++i) {
        if (cxTreeAddrBook->topLevelItem(i)->checkState(acAddresses) != Qt::Checked)
            continue;
        if (!ATargets.Add(FBook.Entry(i).sAddresses, AsError))
            return false;
    }
    if (ATargets.IsEmpty()) {
        AsError = GetResStr(resAddrBookNothingTicked);
        return false;
    }
    return true;
}

void TfrmAddressBook::SearchTicked()
{
    TAddressTargets targets;
    QString why;
    if (!TickedTargets(targets, why)) {
        TDialogs::Message(this, QMessageBox::Warning, windowTitle(), why);
        return;
    }
    // targets lives only for this call, so a receiver that needs it longer has to copy it.
    Q_EMIT sweepRequested(targets);
}

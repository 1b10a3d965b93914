#pragma once
// The real main window for a test: a private working folder (SoftCfg.ini lands there), a copy
// of the delivered database, short send intervals, the network transceiver bound to loopback,
// and helpers to find parts by name and click rows.

#include "window/uMain.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TDevice;

class TWindowRig
{
public:
    TWindowRig();
    ~TWindowRig();

    // Database and settings in place; false with the reason in Error().
    bool Prepare(quint16 AiSearchPort);
    // Creates and shows the window (which chooses its default transport).
    bool Open();
    // Prepare, Open, then a search from the window until the list holds AiCount modules;
    // false with the reason in Error().
    bool OpenAndSearch(quint16 AiSearchPort, int AiCount);
    // Ends the window (as at program end).
    void Close();

    TfrmMain *Form() const { return FForm.get(); }
    const QString &Error() const { return FsError; }
    QString Dir() const { return FDir.path(); }

    template <typename T> T *Part(const QString &AsName) const
    {
        return FForm ? FForm->findChild<T *>(AsName) : nullptr;
    }
    QTreeWidget *List() const;
    TDevice *DevOfRow(int AiRow) const;
    // A left click on the row in the column.
    void ClickRow(int AiRow, int AiColumn) const;
    // The point of the row and column in the list's viewport.
    QPoint RowPoint(int AiRow, int AiColumn) const;
    // Fills the device's orders from the database and queues all their reads.
    void QueueReads(TDevice *ADev) const;

private:
    QTemporaryDir FDir;
    QString FsOldCwd;
    QString FsError;
    std::unique_ptr<TfrmMain> FForm;
};

/*
 * Sets up the surroundings the main window expects from the whole process and then drives it like
 * a user. Prepare moves the working directory to a temporary folder and fills the global database
 * and settings; Open then creates the window on top of them, and OpenAndSearch does both and
 * starts a search. The helpers for rows and orders reach through the window, so they need a
 * successful Open first. Because directory, database and settings are process-wide, two rigs alive
 * at once would overwrite each other's.
 */
#include "WindowRig.h"

#include "base/uGlobals.h"
#include "devices/uDevList.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "store/uSettings.h"
#include "transport/uTRX.h"
#include "window/uMainActions.h"
#include "window/uMainLanguage.h"
#include "window/uTransportHost.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Short enough to keep tests quick, long enough for a loaded machine to answer.
constexpr int CTestIntervalMs = 400;
} // namespace

TWindowRig::TWindowRig() : FsOldCwd(QDir::currentPath()) {}

TWindowRig::~TWindowRig()
{
    // The window goes first, while its database still exists. The working directory is put back
    // before the temporary folder is deleted, which happens after this body, with the members.
    Close();
    GDmDatabase.reset();
    QDir::setCurrent(FsOldCwd);
    SetLanguageIniFile(QString());
}

bool TWindowRig::Prepare(quint16 AiSearchPort)
{
    if (!FDir.isValid()) {
        FsError = QStringLiteral("no temporary folder");
        return false;
    }
    QDir::setCurrent(FDir.path());
    // The window's languages stay in the test's folder, not beside the test executable.
    SetLanguageIniFile(FDir.filePath(QStringLiteral("Language.ini")));
    const QString db = FDir.filePath(QStringLiteral("data.db"));
    const QString delivered =
        QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath(QStringLiteral("data.db"));
    // QFile::copy does not overwrite, so a second Prepare on the same rig fails here.
    if (!QFile::copy(delivered, db)) {
        FsError = QStringLiteral("cannot copy %1").arg(delivered);
        return false;
    }
    GDmDatabase = std::make_unique<TDmDatabase>(db, FDir.filePath(QStringLiteral("old.db")));
    GDmDatabase->DataModuleCreate();
    GIniSearch.setSearchWord(CDefSearchWord);
    GIniSearch.setSearchPort(AiSearchPort);
    GIniOpt.setATUdpSendIntervalMs(CTestIntervalMs);
    GIniOpt.setATUartSendIntervalMs(CTestIntervalMs);
    GDebugMode = false;
    return true;
}

bool TWindowRig::Open()
{
    FForm = std::make_unique<TfrmMain>(QStringList{QStringLiteral("127.0.0.1")});
    FForm->show();
    if (!QTest::qWaitForWindowExposed(FForm.get())) {
        FsError = QStringLiteral("window not shown");
        return false;
    }
    // A window without a chosen transport is of no use to the tests, so that counts as failure
    // too.
    return FForm->CurrentSend() != nullptr;
}

bool TWindowRig::OpenAndSearch(quint16 AiSearchPort, int AiCount)
{
    if (!Prepare(AiSearchPort) || !Open())
        return false;
    FForm->Actions()->ActionSearch->trigger();
    // The count must match exactly: with too many modules the wait also runs its full 10 seconds
    // and fails.
    if (!QTest::qWaitFor([&] { return List()->topLevelItemCount() == AiCount; }, 10000)) {
        FsError = QStringLiteral("%1 of %2 modules found").arg(List()->topLevelItemCount()).arg(AiCount);
        return false;
    }
    return true;
}

void TWindowRig::Close()
{
    FForm.reset();
}

QTreeWidget *TWindowRig::List() const
{
    return FForm->DevList()->List();
}

TDevice *TWindowRig::DevOfRow(int AiRow) const
{
    return FForm->DevList()->DevOfItem(List()->topLevelItem(AiRow));
}

QPoint TWindowRig::RowPoint(int AiRow, int AiColumn) const
{
    // Both coordinates below depend on the scroll position, so scrolling has to come first. The 4
    // pixels move the point off the column's edge: a column starting at 120 gives 124.
    QTreeWidget *list = List();
    // An offscreen window is small: bring the column into view as a user would scroll to it.
    list->scrollTo(list->model()->index(AiRow, AiColumn));
    const QRect row = list->visualItemRect(list->topLevelItem(AiRow));
    const int x = list->header()->sectionViewportPosition(AiColumn) + 4;
    return QPoint(x, row.center().y());
}

void TWindowRig::ClickRow(int AiRow, int AiColumn) const
{
    // Item views take mouse events on their viewport, and RowPoint is measured in it.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(AiRow, AiColumn));
}

void TWindowRig::QueueReads(TDevice *ADev) const
{
    // Must come before the loop, which collects pointers to the orders this call puts into the
    // device's list.
    GDmDatabase->DefQueryOrders(ADev->Orders());
    std::vector<TOrder *> orders;
    for (int i = 0; i < ADev->Orders().Count(); ++i)
        orders.push_back(ADev->Orders().GetItem(i));
    FForm->Transport()->CurrentTrx()->Enqueue(ADev, orders);
}

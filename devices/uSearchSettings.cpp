/*
 * Builds the search menu and keeps its fields in step with GIniSearch, GIniOpt and the transceiver
 * that FCurrentSend returns at the moment of an edit. An edit runs ApplyUdpParams,
 * ApplyQueueParams or OnRangesEdited, or the rate handler, and each of these stores the new value
 * in the settings. LoadFromSettings goes the other way and blocks most field signals meanwhile.
 * The typed addresses are not kept in parsed form: TypedTargets parses the text on every call. The
 * address book dialog is made when first needed, and its search requests are passed on as this
 * object's own signal.
 */
#include "devices/uSearchSettings.h"

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "devices/uAddressBookDialog.h"
#include "store/uAddressBook.h"
#include "store/uIniOpt.h"
#include "store/uSettings.h"
#include "transport/uSendIntf.h"
#include "transport/uUdpTrx.h"
#include "transport/uUnicastSweep.h"
#include "ui/uMenuField.h"
#include "ui/uNamed.h"
#include "ui/uReachResStr.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidgetAction>

namespace {
// More resends than this only lengthen the wait for a module that is gone.
constexpr int CMaxReSends = 20;
// A field whose entry is wrong shows it at once, before any search.
const QString CBadFieldStyle = QStringLiteral("QLineEdit { background: #fed7d7; }");
} // namespace

// The transceiver is reached through a callback, so it may be replaced while the menu exists. All
// start values are set before the signals are connected, so building the menu writes nothing to
// the settings.
TSearchSettings::TSearchSettings(QWidget *AParent, std::function<ISend *()> ACurrentSend)
    : QObject(AParent), FCurrentSend(std::move(ACurrentSend)),
      FMenu(Named(new QMenu(AParent), QStringLiteral("dxBarPopupMenuSearch"))),
      dxBarEditSearchWord(Named(new QLineEdit, QStringLiteral("dxBarEditSearchWord"))),
      dxBarEditSearchPort(
          Named(new QLineEdit(QStringLiteral("48899")), QStringLiteral("dxBarEditSearchPort"))),
      dxBarEditSearchRanges(Named(new QLineEdit, QStringLiteral("dxBarEditSearchRanges"))),
      dxBarSpinSearchRate(Named(new QSpinBox, QStringLiteral("dxBarSpinSearchRate"))),
      dxBarSpinSendInterval(Named(new QSpinBox, QStringLiteral("dxBarSpinSendInterval"))),
      dxBarSpinResend(Named(new QSpinBox, QStringLiteral("dxBarSpinResend"))),
      dxBarButtonAddrBook(Named(new QPushButton, QStringLiteral("dxBarButtonAddrBook"))),
      FsBookFile(TAddressBook::DefaultFile())
{
    AddMenuHeader(FMenu, QStringLiteral("设置搜索参数"));
    AddMenuField(FMenu, QStringLiteral("搜索字"), dxBarEditSearchWord);
    AddMenuField(FMenu, QStringLiteral("端口号"), dxBarEditSearchPort);
    AddMenuField(FMenu, QStringLiteral("地址"), dxBarEditSearchRanges);
    AddMenuField(FMenu, QStringLiteral("速率（个/秒）"), dxBarSpinSearchRate);
    AddMenuField(FMenu, QStringLiteral("发送间隔（毫秒）"), dxBarSpinSendInterval);
    AddMenuField(FMenu, QStringLiteral("重发次数"), dxBarSpinResend);
    auto *bookEntry = Named(new QWidgetAction(FMenu), QStringLiteral("dxBarButtonAddrBook_Entry"));
    bookEntry->setDefaultWidget(dxBarButtonAddrBook);
    FMenu->addAction(bookEntry);
    dxBarEditSearchWord->setMinimumWidth(140);
    dxBarEditSearchRanges->setMinimumWidth(260);
    dxBarEditSearchRanges->setClearButtonEnabled(true);
    dxBarSpinSearchRate->setRange(TUnicastSweep::CMinRate, TUnicastSweep::CMaxRate);
    dxBarSpinSearchRate->setSingleStep(500);
    dxBarSpinSearchRate->setValue(TUnicastSweep::CDefRate);
    // Without keyboard tracking valueChanged waits until typing is finished, so the first digits
    // of a number are not taken as a rate.
    dxBarSpinSearchRate->setKeyboardTracking(false);
    dxBarSpinSendInterval->setRange(CMinSendIntervalMs, CMaxSendIntervalMs);
    dxBarSpinSendInterval->setSingleStep(100);
    dxBarSpinSendInterval->setValue(CDefUdpIntervalMs);
    dxBarSpinSendInterval->setKeyboardTracking(false);
    dxBarSpinResend->setRange(0, CMaxReSends);
    dxBarSpinResend->setValue(CDefMaxReSendNum);
    dxBarSpinResend->setKeyboardTracking(false);
    RetranslateUi();
    // textChanged also fires on setText, not just on typing, which is why LoadFromSettings needs
    // its blockers.
    connect(dxBarEditSearchWord, &QLineEdit::textChanged, this, &TSearchSettings::ApplyUdpParams);
    connect(dxBarEditSearchPort, &QLineEdit::textChanged, this, &TSearchSettings::ApplyUdpParams);
    connect(dxBarEditSearchRanges, &QLineEdit::textChanged, this, &TSearchSettings::OnRangesEdited);
    connect(dxBarSpinSearchRate, &QSpinBox::valueChanged, this, [this](int AiRate) {
        GIniSearch.setSweepRate(AiRate);
        Q_EMIT rateChanged(AiRate);
    });
    connect(dxBarSpinSendInterval, &QSpinBox::valueChanged, this,
            &TSearchSettings::ApplyQueueParams);
    connect(dxBarSpinResend, &QSpinBox::valueChanged, this, &TSearchSettings::ApplyQueueParams);
    connect(dxBarButtonAddrBook, &QPushButton::clicked, this, [this] {
        // A button inside a QWidgetAction does not close its menu by itself; the popup would stay
        // open over the dialog.
        FMenu->close();
        OpenAddressBook();
    });
}

// Because the signals are blocked, the loaded word, port, interval and resend count do not reach
// the transceiver here. A caller that wants them in effect calls ApplyUdpParams and
// ApplyQueueParams afterwards.
void TSearchSettings::LoadFromSettings()
{
    const QSignalBlocker blockWord(dxBarEditSearchWord);
    const QSignalBlocker blockPort(dxBarEditSearchPort);
    const QSignalBlocker blockRate(dxBarSpinSearchRate);
    const QSignalBlocker blockInterval(dxBarSpinSendInterval);
    const QSignalBlocker blockResend(dxBarSpinResend);
    dxBarEditSearchWord->setText(GIniSearch.SearchWord());
    dxBarEditSearchPort->setText(QString::number(GIniSearch.SearchPort()));
    dxBarSpinSearchRate->setValue(GIniSearch.SweepRate());
    // This field has no blocker: a changed text runs OnRangesEdited, which marks a wrong stored
    // entry at once.
    dxBarEditSearchRanges->setText(GIniSearch.SweepRanges());
    dxBarSpinSendInterval->setValue(GIniOpt.ATUdpSendIntervalMs());
    // A spin box clamps to its range: a count of 50 shows as 20. The next ApplyQueueParams then
    // stores 20, even if just the interval was edited, since it writes both values.
    dxBarSpinResend->setValue(GIniOpt.ATMaxReSendNum());
}

// The settings are written whatever the transport; GSendIntervalMs and the transceiver change only
// when the current one is a TUdpTrx.
void TSearchSettings::ApplyQueueParams()
{
    GIniOpt.setATUdpSendIntervalMs(dxBarSpinSendInterval->value());
    GIniOpt.setATMaxReSendNum(dxBarSpinResend->value());
    // The drop-down belongs to the network transport: a serial transceiver keeps its own.
    ISend *send = FCurrentSend();
    // The cast of a null pointer gives null, so this also covers the case of no current
    // transceiver.
    if (dynamic_cast<TUdpTrx *>(send) == nullptr)
        return;
    GSendIntervalMs = dxBarSpinSendInterval->value();
    send->SetQueueParams(quint32(GSendIntervalMs), dxBarSpinResend->value());
}

// Runs on each keystroke: typing 48899 stores and passes on 4, 48, 488, 4889 and then 48899. A
// blank port, "abc", "0" or "70000" gives CDefSearchPort, while the field keeps the text as typed.
void TSearchSettings::ApplyUdpParams()
{
    TrUdpTrxParam param;
    param._sSearchWord = dxBarEditSearchWord->text();
    qint64 port = 0;
    // Port 0 would bind anywhere and search nowhere: no port number either.
    if (!TryStrToInt(dxBarEditSearchPort->text().trimmed(), port) || port < 1 || port > 65535)
        port = CDefSearchPort;
    param._iSearchPort = quint16(port);
    // One field sets both ports, so the search is sent to the same port number that is bound
    // locally.
    param._iBindPort = param._iSearchPort;
    GIniSearch.setSearchWord(param._sSearchWord);
    // The port stored is the one in use, not the typed text, so a wrong entry is gone after the
    // next load.
    GIniSearch.setSearchPort(param._iSearchPort);
    if (ISend *send = FCurrentSend())
        send->SetTrxParam(param);
}

// A blank field returns true with no targets and leaves AsError untouched, so callers must look at
// the result and not at the number of targets to notice a wrong entry. The list is cleared first,
// so targets from an earlier call do not mix in.
bool TSearchSettings::TypedTargets(TAddressTargets &ATargets, QString &AsError) const
{
    ATargets.Clear();
    const QString text = dxBarEditSearchRanges->text().trimmed();
    return text.isEmpty() || ATargets.Add(text, AsError);
}

int TSearchSettings::Rate() const
{
    return dxBarSpinSearchRate->value();
}

void TSearchSettings::OnRangesEdited(const QString &AsText)
{
    // Stored before the check, so a half-typed or wrong entry is kept as well.
    GIniSearch.setSweepRanges(AsText.trimmed());
    TAddressTargets targets;
    QString why;
    // Only the verdict and the reason are used; the parsed targets are dropped.
    const bool good = TypedTargets(targets, why);
    dxBarEditSearchRanges->setStyleSheet(good ? QString() : CBadFieldStyle);
    dxBarEditSearchRanges->setToolTip(good ? QString() : why);
}

TfrmAddressBook *TSearchSettings::AddressBook()
{
    // FBook is a QPointer: if the dialog is destroyed elsewhere it turns null and the next call
    // makes a new one. The file name is read only here, so setAddressBookFile has no effect on a
    // dialog that already exists.
    if (!FBook) {
        FBook = new TfrmAddressBook(FsBookFile, qobject_cast<QWidget *>(parent()));
        connect(FBook, &TfrmAddressBook::sweepRequested, this, &TSearchSettings::sweepRequested);
    }
    return FBook;
}

void TSearchSettings::OpenAddressBook()
{
    TfrmAddressBook *book = AddressBook();
    // Load runs at every opening, also when the dialog is already on screen; raise and
    // activateWindow then bring that one to the front.
    book->Load();
    book->show();
    book->raise();
    book->activateWindow();
}

void TSearchSettings::RetranslateUi()
{
    dxBarEditSearchRanges->setPlaceholderText(GetResStr(resHintSearchRanges));
    dxBarButtonAddrBook->setText(GetResStr(resCptAddrBookOpen));
    // Found by object name, which must stay the same as the one given in the constructor.
    if (auto *entry =
            FMenu->findChild<QWidgetAction *>(QStringLiteral("dxBarButtonAddrBook_Entry")))
        entry->setText(GetResStr(resCptAddrBookOpen));
    // Tests the pointer instead of calling AddressBook(), so a change of language does not create
    // the dialog.
    if (FBook)
        FBook->RetranslateUi();
}

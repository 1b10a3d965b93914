/*
 * Keeps the serial parameters as texts in combo boxes and turns them into a TrOpenCom record. A
 * change in any of the six menu fields runs ApplyUartParams, which builds the whole record with
 * Params and hands it to the transceiver FCurrentSend returns, if there is one. The texts are the
 * only state, and the numbers are derived from them on each call. Code that puts saved texts back
 * calls NormaliseEnumFields afterwards, and the port list is refilled each time the menu is about
 * to open.
 */
#include "devices/uSerialSettings.h"

#include "base/uPublic.h"
#include "transport/uCommCtrl.h"
#include "transport/uSendIntf.h"
#include "ui/uMenuField.h"
#include "ui/uNamed.h"

#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>
#include <limits>

namespace {

// The same rate the constructor preselects, so an unusable text acts like an untouched field.
constexpr quint32 CDefBaud = 115200;

QComboBox *MakeCombo(const QString &AsName, const QStringList &AItems, const QString &AsDefault,
                     bool AbEditable)
{
    auto *combo = Named(new QComboBox, AsName);
    combo->setEditable(AbEditable);
    combo->addItems(AItems);
    // findText gives -1 for a default that is not in the list; the first item is then selected.
    // With an empty list nothing is selected.
    combo->setCurrentIndex(std::max(0, combo->findText(AsDefault)));
    combo->setMaxVisibleItems(16);
    combo->setMinimumWidth(110);
    return combo;
}

// Rebuilds a list of names and selects the restored one, or the default.
void Normalise(QComboBox *ACombo, int (*AToValue)(const QString &),
               int (*AFill)(QStringList &, int))
{
    // Clearing and refilling changes the current text several times; unblocked, each change would
    // send a record with passing values to the transceiver.
    const QSignalBlocker block(ACombo);
    // Must be read before clear(), which drops the text.
    const int value = AToValue(ACombo->currentText());
    QStringList names;
    const int index = AFill(names, value);
    ACombo->clear();
    ACombo->addItems(names);
    ACombo->setCurrentIndex(index);
}

} // namespace

TSerialSettings::TSerialSettings(QWidget *AParent, std::function<ISend *()> ACurrentSend)
    : QObject(AParent), FCurrentSend(std::move(ACurrentSend)),
      FMenu(Named(new QMenu(AParent), QStringLiteral("dxBarPopupMenuUart")))
{
    // The indexes returned by these calls are not used: MakeCombo selects the default by its name.
    QStringList parity, byteSize, stopBits;
    FillParityList(parity, 0);
    FillByteSizeList(byteSize, 3);
    FillStopBitsList(stopBits, 0);
    dxBarComboCommName = MakeCombo(QStringLiteral("dxBarComboCommName"), {}, {}, true);
    dxBarComboCommName->setMinimumWidth(140);
    dxBarComboBaud = MakeCombo(QStringLiteral("dxBarComboBaud"),
                               {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400",
                                "43000", "56000", "57600", "115200"},
                               QStringLiteral("115200"), true);
    dxBarComboParity = MakeCombo(QStringLiteral("dxBarComboParity"), parity, "None", false);
    dxBarComboByteSize = MakeCombo(QStringLiteral("dxBarComboByteSize"), byteSize, "_8", false);
    dxBarComboStopBits = MakeCombo(QStringLiteral("dxBarComboStopBits"), stopBits, "_1", false);
    dxBarComboFC = MakeCombo(QStringLiteral("dxBarComboFC"), {"NFC", "FC"}, "NFC", false);
    dxBarComboLoIp = MakeCombo(QStringLiteral("dxBarComboLoIp"), {}, {}, true);
    // This field is not added to the menu, so it gets its parent here, which also deletes it. It
    // is left out of the connections below: changing it sends nothing.
    dxBarComboLoIp->setParent(AParent);
    dxBarComboLoIp->hide();

    AddMenuHeader(FMenu, QStringLiteral("设置串口参数"));
    AddMenuField(FMenu, QStringLiteral("串口号"), dxBarComboCommName);
    AddMenuField(FMenu, QStringLiteral("波特率"), dxBarComboBaud);
    AddMenuField(FMenu, QStringLiteral("校验位"), dxBarComboParity);
    AddMenuField(FMenu, QStringLiteral("数据位"), dxBarComboByteSize);
    AddMenuField(FMenu, QStringLiteral("停止位"), dxBarComboStopBits);
    AddMenuField(FMenu, QStringLiteral("流   控"), dxBarComboFC);

    for (QComboBox *combo : {dxBarComboCommName, dxBarComboBaud, dxBarComboParity,
                             dxBarComboByteSize, dxBarComboStopBits, dxBarComboFC})
        connect(combo, &QComboBox::currentTextChanged, this, &TSerialSettings::ApplyUartParams);
    connect(FMenu, &QMenu::aboutToShow, this, &TSerialSettings::RefillPorts);
}

// The transceiver is not told of the rebuilt values, because Normalise blocks the signals;
// ApplyUartParams does that.
void TSerialSettings::NormaliseEnumFields()
{
    Normalise(dxBarComboParity, StrToParity, FillParityList);
    Normalise(dxBarComboByteSize, StrToByteSize, FillByteSizeList);
    Normalise(dxBarComboStopBits, StrToStopBits, FillStopBitsList);
}

// Any positive rate up to 2147483647 is taken, also one not in the list, such as 250000. A blank
// text, "abc", "0" or "-9600" gives 115200.
TrOpenCom TSerialSettings::Params() const
{
    TrOpenCom param;
    param.sComName = dxBarComboCommName->currentText().trimmed();
    qint64 baud = 0;
    param.BaudRate = TryStrToInt(dxBarComboBaud->currentText().trimmed(), baud) && baud > 0 &&
                             baud <= std::numeric_limits<qint32>::max()
                         ? quint32(baud)
                         : CDefBaud;
    // A text naming no value (only possible before the lists are rebuilt) keeps the default.
    param.Parity = std::max(0, StrToParity(dxBarComboParity->currentText()));
    const int byteSize = StrToByteSize(dxBarComboByteSize->currentText());
    // The default here is 3 and 0 is a value of its own, so std::max as used for parity would not
    // do: -1 becomes 3, but 0 stays 0.
    param.ByteSize = byteSize < 0 ? 3 : byteSize;
    param.StopBits = std::max(0, StrToStopBits(dxBarComboStopBits->currentText()));
    param.FcType = StrToFcType(dxBarComboFC->currentText());
    // No field of the menu sets this one; it is the same for every port.
    param.iReadIntervalTimeout = 50;
    return param;
}

// In the editable fields this runs on each keystroke: typing 9600 passes on 9, 96, 960 and 9600.
// Without a transceiver the change stays in the fields until a later call.
void TSerialSettings::ApplyUartParams()
{
    if (ISend *send = FCurrentSend())
        send->SetTrxParam(Params());
}

void TSerialSettings::RefillPorts()
{
    // Opening the menu must not count as a change of port: clear() empties the text and addItems
    // selects the first port found.
    const QSignalBlocker block(dxBarComboCommName);
    const QString current = dxBarComboCommName->currentText();
    QStringList ports;
    FillCommPortList(ports, current);
    dxBarComboCommName->clear();
    dxBarComboCommName->addItems(ports);
    // Puts the text back even if that port is no longer in the list, so an unplugged adapter does
    // not switch the choice to another port.
    dxBarComboCommName->setEditText(current);
}

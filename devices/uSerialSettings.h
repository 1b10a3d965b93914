#pragma once
// The drop-down of the serial button: port, baud rate, parity, data bits, stop bits and flow
// control. Every change passes the settings on to the current transceiver.

#include <QObject>
#include <functional>

class ISend;
class QComboBox;
class QMenu;
class QWidget;
struct TrOpenCom;

class TSerialSettings : public QObject
{
    Q_OBJECT
public:
    TSerialSettings(QWidget *AParent, std::function<ISend *()> ACurrentSend);

    QMenu *Menu() const { return FMenu; }
    QComboBox *CommName() const { return dxBarComboCommName; }
    QComboBox *Baud() const { return dxBarComboBaud; }
    QComboBox *Parity() const { return dxBarComboParity; }
    QComboBox *ByteSize() const { return dxBarComboByteSize; }
    QComboBox *StopBits() const { return dxBarComboStopBits; }
    QComboBox *FlowControl() const { return dxBarComboFC; }
    // The never shown local-address field, kept with the others.
    QComboBox *LocalIp() const { return dxBarComboLoIp; }

    // After the kept texts are restored: parity, data bits and stop bits lists rebuilt with the
    // restored value selected, or the default when the text names none.
    void NormaliseEnumFields();
    // The record the fields describe.
    TrOpenCom Params() const;
    void ApplyUartParams();
    // Refills the port list from the machine's serial ports, keeping the text.
    void RefillPorts();

private:
    std::function<ISend *()> FCurrentSend;
    QMenu *FMenu;
    QComboBox *dxBarComboCommName;
    QComboBox *dxBarComboBaud;
    QComboBox *dxBarComboParity;
    QComboBox *dxBarComboByteSize;
    QComboBox *dxBarComboStopBits;
    QComboBox *dxBarComboFC;
    QComboBox *dxBarComboLoIp;
};

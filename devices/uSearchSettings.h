#pragma once
// The drop-down of the search button: the search word and the UDP port the search uses, the
// addresses searched by unicast besides the broadcast (ranges and single addresses, checked as
// they are typed), the rate of that search, the send interval and resend count of the network
// commands, and the address book. Every edit passes the word and port (the interval and
// resends) on to the network transceiver; all of them go into the settings.

#include "base/uAddressTargets.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ISend;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QWidget;
class TfrmAddressBook;

class TSearchSettings : public QObject
{
    Q_OBJECT
public:
    TSearchSettings(QWidget *AParent, std::function<ISend *()> ACurrentSend);

    QMenu *Menu() const { return FMenu; }
    QLineEdit *SearchWordEdit() const { return dxBarEditSearchWord; }
    QLineEdit *SearchPortEdit() const { return dxBarEditSearchPort; }
    QLineEdit *RangesEdit() const { return dxBarEditSearchRanges; }
    QSpinBox *RateEdit() const { return dxBarSpinSearchRate; }
    QSpinBox *SendIntervalEdit() const { return dxBarSpinSendInterval; }
    QSpinBox *ResendEdit() const { return dxBarSpinResend; }

    // Fills the fields from the settings without counting it as an edit.
    void LoadFromSettings();
    // Word and port (48899 when the port text is no port number) to the settings and to the
    // current transceiver.
    void ApplyUdpParams();
    // Send interval and resend count to the settings and to the current transceiver.
    void ApplyQueueParams();

    // The typed addresses (none when the field is blank). False with the reason when an entry
    // is wrong; then nothing is to be searched.
    bool TypedTargets(TAddressTargets &ATargets, QString &AsError) const;
    int Rate() const;

    // The address book's dialog, made on first use; its file is AddressBookFile().
    TfrmAddressBook *AddressBook();
    void OpenAddressBook();
    QString AddressBookFile() const { return FsBookFile; }
    void setAddressBookFile(const QString &AsFile) { FsBookFile = AsFile; }

    void RetranslateUi();

Q_SIGNALS:
    // The rate was changed (a running search takes it at once).
    void rateChanged(int AiRate);
    // The address book asks for a search of its ticked entries.
    void sweepRequested(const TAddressTargets &ATargets);

private:
    void OnRangesEdited(const QString &AsText);

    std::function<ISend *()> FCurrentSend;
    QMenu *FMenu;
    QLineEdit *dxBarEditSearchWord;
    QLineEdit *dxBarEditSearchPort;
    QLineEdit *dxBarEditSearchRanges;
    QSpinBox *dxBarSpinSearchRate;
    QSpinBox *dxBarSpinSendInterval;
    QSpinBox *dxBarSpinResend;
    QPushButton *dxBarButtonAddrBook;
    QPointer<TfrmAddressBook> FBook;
    QString FsBookFile;
};

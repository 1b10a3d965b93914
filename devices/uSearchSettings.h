#pragma once
// The drop-down of the search button: the search word and the UDP port the search uses. Every
// edit passes them on to the network transceiver and into the settings.

#include <QObject>
#include <functional>

class ISend;
class QLineEdit;
class QMenu;
class QWidget;

class TSearchSettings : public QObject
{
    Q_OBJECT
public:
    TSearchSettings(QWidget *AParent, std::function<ISend *()> ACurrentSend);

    QMenu *Menu() const { return FMenu; }
    QLineEdit *SearchWordEdit() const { return dxBarEditSearchWord; }
    QLineEdit *SearchPortEdit() const { return dxBarEditSearchPort; }

    // Fills both fields from the settings without counting it as an edit.
    void LoadFromSettings();
    // Word and port (48899 when the port text is no port number) to the settings and to the
    // current transceiver.
    void ApplyUdpParams();

private:
    std::function<ISend *()> FCurrentSend;
    QMenu *FMenu;
    QLineEdit *dxBarEditSearchWord;
    QLineEdit *dxBarEditSearchPort;
};

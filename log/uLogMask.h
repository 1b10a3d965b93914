#pragma once
// Secrets never reach a log: the Wi-Fi keys of the station command ("AT+WSTA=name,key") and of
// the access point ("AT+WAKEY=auth,cipher,key") are replaced before bytes are rendered as text
// or hexadecimal, whether they go out in a save or come back in the answer to a query.

#include <QByteArray>
#include <QHash>
#include <QString>

// The key field of every key-bearing command line in ABytes (any letter case) becomes "******"
// (a fixed length, so the key's length is not shown either). Fields are read as the modules
// write them: a field in double quotes may hold commas. The key is the command's last field and
// runs to the line's end; a name with an unquoted comma therefore masks too much, never too
// little. An "+OK=" line is masked as the answer to AiAnsweredKeyField's command (0: none)
// unless the text itself carries the query ("AT+WSTA" echoed before the answer).
QByteArray MaskSecrets(const QByteArray &ABytes, int AiAnsweredKeyField = 0);

// Masks both directions of a link: remembers per peer the key-bearing queries sent to it, so
// that their answers (which name no command) are masked when they arrive, late ones included.
class TSecretMask
{
public:
    QByteArray Sent(const QString &AsPeer, const QByteArray &ABytes);
    QByteArray Received(const QString &AsPeer, const QByteArray &ABytes);
    void Clear() { FPending.clear(); }

private:
    struct TPending
    {
        int iAnswers = 0;  // answers still to come for key-bearing queries
        int iKeyField = 0; // the lowest key field among them
        QByteArray Carry;  // the last piece's unfinished line
    };
    QHash<QString, TPending> FPending;
};

#pragma once
// Runs the download server for one firmware file: picks the first free TCP port from 50000,
// starts the program in the file's folder with the port, the bare file name and the address the
// module is told to fetch from, follows its output for the transfer's progress, and ends it
// again. It is never left running: Stop, a new Start and the destructor all end the process we
// started, and the server itself ends when we do, even when we are killed.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class TFeedpostServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 CFirstPort = 50000;

    explicit TFeedpostServer(QObject *AParent = nullptr);
    ~TFeedpostServer() override;

    // Ends any earlier server, then starts AsProgram for AsFile, listening on AsAddress only
    // (an IPv4 address of this computer; anything else: every address). False (with the
    // reason) when the program or the file is missing or no port is free; otherwise Listening
    // or Failed follows.
    bool Start(const QString &AsProgram, const QString &AsFile, const QString &AsAddress,
               QString &AsError);
    void Stop();

    bool IsRunning() const;
    quint16 Port() const { return FiPort; }
    qint64 Pid() const;
    // The server's output so far, for a log when it fails.
    QString Output() const { return FsOutput; }

    // The first port from AiFrom that a TCP listener on AAddress can bind.
    static quint16 FirstFreeTcpPort(quint16 AiFrom,
                                    const QHostAddress &AAddress = QHostAddress::AnyIPv4);

Q_SIGNALS:
    void Listening(quint16 AiPort, qint64 AiFileSize);
    // Bytes given to the module so far of the file's size.
    void Progress(qint64 AiSent, qint64 AiSize);
    // The server ended by itself before or while serving.
    void Failed(const QString &AsReason);

private:
    bool Launch(quint16 AiPort, QString &AsError);
    void ReadOutput();
    void HandleLine(const QString &AsLine);
    void ProcessEnded();

    QPointer<QProcess> FProcess;
    QString FsProgram;
    QString FsFile;
    QHostAddress FAddress;
    quint16 FiPort = 0;
    int FiBindRetries = 0;
    bool FbListening = false;
    bool FbSending = false;
    qint64 FiSize = 0;
    qint64 FiSent = 0;
    QString FsLine;
    QString FsOutput;
};

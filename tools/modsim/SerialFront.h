#pragma once
// Carries one simulated module's texts over a serial line, with the configuration-mode
// handshake of a real module: transparent mode ignores data; "+++" is answered "a", the host's
// "a" is answered "+ok", and then AT commands are answered until "AT+ENTM".

#include "SimFaultPlan.h"
#include "SimModule.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>

class QSerialPort;
class QTimer;
class SimOutbox;

struct SerialConfig
{
    QString path;
    qint32 baud = 115200;
    bool commandsAlways = false; // answer AT lines in transparent mode too
    int pauseMs = 0;             // pause inside each reply, so it arrives in two chunks
    bool verbose = false;
    quint64 seed = 1; // of the module's hostile answering
};

class SerialFront : public QObject
{
public:
    enum class Mode
    {
        Transparent,
        WaitingForA,
        Configuration
    };

    SerialFront(std::unique_ptr<SimModule> module, SerialConfig config, QObject *parent = nullptr);
    ~SerialFront() override;

    bool open(QString *error);
    Mode mode() const { return FMode; }
    SimModule *module() const { return FModule.get(); }

private:
    struct Chunk
    {
        QByteArray bytes;
        int delayMs = 0; // wait before this chunk goes out
    };

    void readPort();
    void process();
    bool processHandshake();
    void processLines();
    void answer(const QByteArray &line);
    void postAnswer(const SimReply &reply, bool ofCommand);
    void writeReply(const SimReply &reply);
    void queue(const QByteArray &bytes, int delayMs = 0);
    void pump();
    void setMode(Mode mode);
    bool lineHungUp() const;

    std::unique_ptr<SimModule> FModule;
    SerialConfig FConfig;
    QSerialPort *FPort;
    QTimer *FHandshakeTimer; // a host that never sends "a" leaves the module transparent
    QTimer *FWriteTimer;     // holds back the second half of a reply for --pause-ms
    SimFaultPlan FPlan;
    SimOutbox *FOutbox; // holds answers until the plan says they are due
    QByteArray FBuffer;
    QList<Chunk> FOutput;
    Mode FMode = Mode::Transparent;
};

#pragma once
// A plain blocking TCP client over loopback with bounded waits, for the fine control the tests
// need: stop reading, close with unread data, reset.

#include <QByteArray>
#include <QtGlobal>

class TestClient
{
public:
    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient &) = delete;
    TestClient &operator=(const TestClient &) = delete;

    // Retries while the server is not listening yet, for at most timeoutMs. `address` is a
    // loopback address in host byte order.
    bool connectTo(quint16 port, int timeoutMs = 10000, quint32 address = 0x7f000001);
    // One attempt, no retry: whether something listens there now.
    static bool accepts(quint16 port, quint32 address = 0x7f000001);
    // A receive buffer of this size for the next connection (0: the system's, which grows).
    void setReceiveBuffer(int bytes) { FiReceiveBuffer = bytes; }
    // Up to maxBytes; less at the end of the stream, on an error or when timeoutMs runs out.
    QByteArray read(qsizetype maxBytes, int timeoutMs = 10000);
    QByteArray readToEnd(int timeoutMs = 30000);
    // Whether anything can be read (or the end seen) within waitMs.
    bool readableWithin(int waitMs);
    bool sendText(const QByteArray &text);

    bool atEnd() const { return FbAtEnd; }
    // The errno of a failed read (ECONNRESET when the server reset the connection), else 0.
    int readError() const { return FiReadError; }

    void close();
    // Closes with SO_LINGER 0: the server sees a reset, not an orderly end.
    void reset();

private:
    int FiFd = -1;
    bool FbAtEnd = false;
    int FiReadError = 0;
    int FiReceiveBuffer = 0;
};

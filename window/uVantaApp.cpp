#include "window/uVantaApp.h"

#include "ui/uDialogs.h"

#include <QWidget>
#include <exception>

TVantaApp::TVantaApp(int &argc, char **argv) : QApplication(argc, argv) {}

bool TVantaApp::notify(QObject *AReceiver, QEvent *AEvent)
{
    QString message;
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // Shown outside the catch: the box runs an event loop of its own.
    TDialogs::Error(activeWindow(), message);
    return false;
}

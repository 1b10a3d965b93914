#pragma once
// The application object: a failure raised inside a user action (a database or file error)
// reaches one handler here, is shown in a message box, and the program goes on.

#include <QApplication>

class TVantaApp : public QApplication
{
public:
    TVantaApp(int &argc, char **argv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};

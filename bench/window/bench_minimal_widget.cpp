// The yardstick for the start-up figure: the smallest Qt Widgets program, started the same way
// as Vanta, printing "shown" at its first showing and quitting.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>

class TShownLabel : public QLabel
{
protected:
    void showEvent(QShowEvent *AEvent) override
    {
        QLabel::showEvent(AEvent);
        std::printf("shown\n");
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TShownLabel label;
    label.setText(QStringLiteral("minimal"));
    label.show();
    return app.exec();
}

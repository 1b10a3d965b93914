/*
 * Shows message boxes and file dialogs and opens URLs, unless a reply was queued or capturing was
 * turned on: then no window appears. The queues are global and first in, first out, so replies
 * must be queued in the order the dialogs will come. Open and save dialogs draw from one queue of
 * names.
 */
#include "ui/uDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QQueue>
#include <QUrl>

namespace TDialogs {
namespace {
QQueue<QMessageBox::StandardButton> GAnswers;
QQueue<QString> GFileNames;
QStringList GAnsweredTexts;
bool GbCaptureUrls = false;
bool GbCapturedOpens = true;
QStringList GOpenedUrls;
} // namespace

QMessageBox::StandardButton Message(QWidget *AParent, QMessageBox::Icon AIcon,
                                    const QString &AsTitle, const QString &AsText,
                                    QMessageBox::StandardButtons AButtons)
{
    // Only texts answered from the queue are recorded; a box really shown adds nothing.
    if (!GAnswers.isEmpty()) {
        GAnsweredTexts << AsText;
        return GAnswers.dequeue();
    }
    QMessageBox box(AIcon, AsTitle, AsText, AButtons, AParent);
    return QMessageBox::StandardButton(box.exec());
}

void Error(QWidget *AParent, const QString &AsText)
{
    // Uses up one queued answer too, though the result is dropped.
    Message(AParent, QMessageBox::Critical, QObject::tr("Error"), AsText);
}

QString OpenFileName(QWidget *AParent, const QString &AsCaption, const QString &AsDir,
                     const QString &AsFilter)
{
    // A queued empty name acts like a cancelled dialog, for which Qt also returns an empty string.
    if (!GFileNames.isEmpty())
        return GFileNames.dequeue();
    return QFileDialog::getOpenFileName(AParent, AsCaption, AsDir, AsFilter);
}

QString SaveFileName(QWidget *AParent, const QString &AsCaption, const QString &AsDir,
                     const QString &AsFilter)
{
    if (!GFileNames.isEmpty())
        return GFileNames.dequeue();
    return QFileDialog::getSaveFileName(AParent, AsCaption, AsDir, AsFilter);
}

bool OpenUrl(const QString &AsUrl)
{
    if (!GbCaptureUrls)
        return QDesktopServices::openUrl(QUrl(AsUrl));
    GOpenedUrls << AsUrl;
    return GbCapturedOpens;
}

void setCaptureUrls(bool AbCapture, bool AbOpens)
{
    GbCaptureUrls = AbCapture;
    GbCapturedOpens = AbOpens;
}

QStringList takeOpenedUrls()
{
    // Empties the list as it is handed over, so the next call returns only later URLs.
    return std::exchange(GOpenedUrls, {});
}

void setNextAnswer(QMessageBox::StandardButton AAnswer)
{
    GAnswers.enqueue(AAnswer);
}

void setNextFileName(const QString &AsName)
{
    GFileNames.enqueue(AsName);
}

QStringList takeAnsweredTexts()
{
    return std::exchange(GAnsweredTexts, {});
}

} // namespace TDialogs

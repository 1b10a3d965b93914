#pragma once
// The one way the window asks the user something or tells them something modally. Tests queue
// answers here, so no test ever waits on a modal window.

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace TDialogs {

// Shows a message box, or, when an answer is queued, records the text and returns that answer.
QMessageBox::StandardButton Message(QWidget *AParent, QMessageBox::Icon AIcon,
                                    const QString &AsTitle, const QString &AsText,
                                    QMessageBox::StandardButtons AButtons = QMessageBox::Ok);
void Error(QWidget *AParent, const QString &AsText);

// File dialogs; an empty result means cancelled.
QString OpenFileName(QWidget *AParent, const QString &AsCaption, const QString &AsDir,
                     const QString &AsFilter);
QString SaveFileName(QWidget *AParent, const QString &AsCaption, const QString &AsDir,
                     const QString &AsFilter);

// Opens a URL with the desktop's handler; false when none took it (no browser). In capture
// mode it is only recorded, and the result is the one given to setCaptureUrls.
bool OpenUrl(const QString &AsUrl);
void setCaptureUrls(bool AbCapture, bool AbOpens = true);
QStringList takeOpenedUrls();

// Test seam: the next message box returns AAnswer without showing; the next file dialog
// returns AsName. Each queued answer is used once, in order.
void setNextAnswer(QMessageBox::StandardButton AAnswer);
void setNextFileName(const QString &AsName);
// Texts of the message boxes answered from the queue, oldest first; cleared by the call.
QStringList takeAnsweredTexts();

} // namespace TDialogs

#pragma once
// The main window's captions in the active language: tool bar actions, the device list's
// buttons, columns and hint, the group captions and the log's clear button. Components are
// found by name, so a part that is missing (a window built without it) is skipped.

#include "mainwin/uLanguageRes.h"

#include <QPointer>
#include <QWidget>

class TMainLang : public ITranslationListener
{
public:
    explicit TMainLang(QWidget *AWindow) : FWindow(AWindow) {}

    void TranslationChanged() override;

private:
    QPointer<QWidget> FWindow;
};

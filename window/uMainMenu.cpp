/*
 * Builds the menu bar around the tool bar's actions and adds a few entries of its own. Everything
 * is created without a text, and RetranslateUi fills in the titles, at the end of the constructor
 * and again on each language change. Entries without a shared action copy the visibility of a tool
 * bar action through a signal, while the language menu is rebuilt from the language button's menu
 * each time it opens.
 */
#include "window/uMainMenu.h"

#include "ui/uDialogs.h"
#include "ui/uNamed.h"
#include "ui/uResStrTable.h"
#include "window/uMainActions.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

TMainMenu::TMainMenu(QMainWindow *AWindow, TMainActions *AActions, QAction *AJobs, QLineEdit *AFind)
    : QObject(AWindow), FWindow(AWindow), FActions(AActions)
{
    setObjectName(QStringLiteral("MainMenu"));
    QMenuBar *bar = Named(AWindow->menuBar(), QStringLiteral("MainMenuBar"));
    ActionFind = MakeAction("ActionFind");
    ActionFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionFind->setShortcutContext(Qt::WindowShortcut);
    // The window holds it too, so Ctrl+F works while the menu bar is hidden by a style.
    AWindow->addAction(ActionFind);
    connect(ActionFind, &QAction::triggered, this, [AFind] {
        // An invisible field cannot usefully take the focus, so the shortcut does nothing then,
        // for example while the device list is hidden in serial mode.
        if (AFind == nullptr || !AFind->isVisible())
            return;
        AFind->setFocus(Qt::ShortcutFocusReason);
        AFind->selectAll();
    });
    ActionSearchSettings = MakeAction("ActionSearchSettings");
    connect(ActionSearchSettings, &QAction::triggered, AActions, &TMainActions::ShowSearchMenu);
    ActionSerialSettings = MakeAction("ActionSerialSettings");
    connect(ActionSerialSettings, &QAction::triggered, AActions, &TMainActions::ShowUartMenu);
    ActionQuit = MakeAction("ActionQuit");
    ActionQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closing the window, rather than ending the application directly, lets its close event run,
    // which can still refuse.
    connect(ActionQuit, &QAction::triggered, AWindow, &QWidget::close);
    ActionAbout = MakeAction("ActionAbout");
    connect(ActionAbout, &QAction::triggered, this, &TMainMenu::ShowAbout);

    // The search's and the serial port's entries follow their tool bar actions.
    const auto follow = [](QAction *AEntry, QAction *AOwner) {
        // The state is copied once here because the signal reports later changes only. The entry
        // is also the connection's context, so the connection ends when the entry is destroyed.
        AEntry->setVisible(AOwner->isVisible());
        connect(AOwner, &QAction::changed, AEntry,
                [AEntry, AOwner] { AEntry->setVisible(AOwner->isVisible()); });
    };
    follow(ActionSearchSettings, AActions->ActionSearch);
    follow(ActionSerialSettings, AActions->ActionUartQuery);

    FFile = Named(bar->addMenu(QString()), QStringLiteral("mnuFile"));
    FFile->addAction(AActions->ActionExport);
    FFile->addAction(AActions->ActionImport);
    FFile->addSeparator();
    FFile->addAction(ActionQuit);

    FDevice = Named(bar->addMenu(QString()), QStringLiteral("mnuDevice"));
    FDevice->addAction(AActions->ActionUseUdp);
    FDevice->addAction(AActions->ActionUseUart);
    FDevice->addSeparator();
    FDevice->addAction(AActions->ActionSearch);
    FDevice->addAction(ActionSearchSettings);
    FDevice->addAction(AActions->ActionUartOpen);
    FDevice->addAction(AActions->ActionUartClose);
    FDevice->addAction(ActionSerialSettings);
    FDevice->addAction(AActions->ActionEnCfg);
    FDevice->addAction(AActions->ActionUartQuery);
    FDevice->addAction(AActions->ActionEntm);
    FDevice->addSeparator();
    FDevice->addAction(AActions->ActionFwUp);

    FView = Named(bar->addMenu(QString()), QStringLiteral("mnuView"));
    FView->addAction(ActionFind);
    if (AJobs != nullptr)
        FView->addAction(AJobs);

    // The language button's own entries, shared: the list is filled once, by the language menu.
    FLanguage = Named(bar->addMenu(QString()), QStringLiteral("mnuLanguage"));
    connect(FLanguage, &QMenu::aboutToShow, this, [this] {
        // Clearing first prevents duplicates at the second opening. QMenu deletes only actions
        // that it owns itself, so the ones borrowed from the language button's menu survive.
        FLanguage->clear();
        FLanguage->addActions(FActions->LangMenu()->actions());
    });
    follow(FLanguage->menuAction(), AActions->ActionLang);

    FHelp = Named(bar->addMenu(QString()), QStringLiteral("mnuHelp"));
    FHelp->addAction(ActionAbout);
    RetranslateUi();
}

QAction *TMainMenu::MakeAction(const char *AsName)
{
    // The name serves for lookup only; the action has no text until RetranslateUi runs.
    return Named(new QAction(this), QLatin1String(AsName));
}

// Needs all five menus and all five own actions to exist, so the constructor may call it only
// after the last of them is made.
void TMainMenu::RetranslateUi()
{
    FFile->setTitle(ResStrOfKey("resCptMenuFile"));
    FDevice->setTitle(ResStrOfKey("resCptMenuDevice"));
    FView->setTitle(ResStrOfKey("resCptMenuView"));
    FLanguage->setTitle(ResStrOfKey("resCptMenuLanguage"));
    FHelp->setTitle(ResStrOfKey("resCptMenuHelp"));
    ActionFind->setText(ResStrOfKey("resCptMenuFind"));
    ActionSearchSettings->setText(ResStrOfKey("resCptMenuSearchSettings"));
    ActionSerialSettings->setText(ResStrOfKey("resCptMenuSerialSettings"));
    ActionQuit->setText(ResStrOfKey("resCptMenuQuit"));
    ActionAbout->setText(ResStrOfKey("resCptMenuAbout"));
}

void TMainMenu::ShowAbout()
{
    // The resource holds the key list as one string: "a; b; c" becomes three lines. A translation
    // has to keep the semicolon and space between entries.
    const QStringList keys = ResStrOfKey("resAboutKeys").split(QStringLiteral("; "));
    // The title reuses the menu entry's text, so its mnemonic mark is removed: "&Help" would
    // become "Help".
    TDialogs::Message(
        FWindow, QMessageBox::Information, ResStrOfKey("resCptMenuAbout").remove(QLatin1Char('&')),
        FWindow->windowTitle() + QStringLiteral("\n\n") + keys.join(QLatin1Char('\n')));
}

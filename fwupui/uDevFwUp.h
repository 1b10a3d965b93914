#pragma once
// TFrmDevFwUp: the dialog in which the user upgrades one Ethernet module in three steps. It
// shows a TFwUpWorkflow (the observer that does the work) and feeds it from its boxes. Not
// modal: several may be open at once, one per module; each is deleted when closed.

#include "fwup/uFwUpWorkflow.h"

#include <QComboBox>
#include <QDialog>
#include <QToolButton>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPaintEvent;
class QLineEdit;
class QProgressBar;
class QPushButton;

// One step of the path bar: its caption is shortened with "..." to the width it is given, so
// that a long note never widens the dialog; the whole caption is its tool tip.
class TStepItem : public QToolButton
{
public:
    using QToolButton::QToolButton;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};

// The local IP box: its list is refilled with the host's addresses whenever it opens.
class TLoIpComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

class TFrmDevFwUp : public QDialog
{
    Q_OBJECT
public:
    TFrmDevFwUp(QWidget *AOwner, std::shared_ptr<ISubject_FwUp> APIFwUpSvr);
    ~TFrmDevFwUp() override;

    // Creates the dialog, fills it for the module (MAC, its address, the local address and
    // index of the binding it was found on; all empty and -1 for typing by hand) and shows it.
    static TFrmDevFwUp *Open(QWidget *AOwner, std::shared_ptr<ISubject_FwUp> APIFwUpSvr,
                             const QString &AsMac = QString(), const QString &AsDevIp = QString(),
                             const QString &AsSvrIp = QString(), int AiBindingIndex = -1);

    void ParamInit(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                   const QString &AsSvrIp, int AiBindingIndex);
    TFwUpWorkflow *Workflow() const { return FWorkflow.get(); }
    // Re-applies the captions in the current interface language.
    void RetranslateUi();

protected:
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void BuildUi();
    void OnStartUp();
    void OnStepChanged(int AiIndex);
    void OnFileChanged(const QString &AsText);
    void OnBrowse();
    // The reason Start was refused, next to the fields; empty hides it.
    void ShowMessage(const QString &AsText);
    // The note for a module in another network than the chosen local address, or nothing.
    void ShowSegmentNote();

    std::shared_ptr<TFwUpWorkflow> FWorkflow;
    int FiBindingIndex = -1;

    QLabel *cxLabelDevMac = nullptr;
    QLineEdit *cxTextEditDevMac = nullptr;
    QLabel *cxLabelDevIp = nullptr;
    QLineEdit *cxTextEditDevIp = nullptr;
    QLabel *cxLabelLoIp = nullptr;
    TLoIpComboBox *cxComboBoxLoIp = nullptr;
    QLabel *cxLabelFile = nullptr;
    QLineEdit *cxButtonEditFile = nullptr;
    QToolButton *cxButtonEditFileEllipsis = nullptr;
    QCheckBox *cxCheckBoxNoChkMac = nullptr;
    QPushButton *cxButtonStartUp = nullptr;
    std::array<QToolButton *, TFwUpWorkflow::CStepCount> FStepItems{}; // RzPathBar1
    QProgressBar *FProgress = nullptr;
    QLabel *lblFwUpMessage = nullptr;
    bool FbSegmentNote = false; // the message is the note on a module behind a router
};

/*
 * Builds a dialog that scans for Wi-Fi networks through a module and sends it the mode, station
 * settings and restart. SendStr sends each command as a notification named after AMAC; replies
 * arrive in Notify and pass through ShowParse into the network list, with FScan carrying the
 * parser's state between them. DoAction names the module and subscribes, done() unsubscribes, so a
 * reused window needs DoAction with a MAC again before replies reach it. The window outlives its
 * closing, and showEvent brings its texts up to date.
 */
#include "plugins/linkwell/uLinkwell.h"

#include "plugins/framework/uNotifyManager.h"
#include "plugins/framework/uPluginTexts.h"
#include "plugins/linkwell/uLinkwellResStr.h"
#include "plugins/wifi/uWifiCommands.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The module takes a moment to switch its mode before it listens to the station settings.
constexpr int CModeToStaPauseMs = 300;

// Returns the widget with its own type, so the call can wrap the constructor. The object name is
// what showEvent later finds the control by.
template <typename T> T *Named(T *AWidget, const QString &AsName)
{
    AWidget->setObjectName(AsName);
    AWidget->setAccessibleDescription(AsName);
    return AWidget;
}

// An eye from the icon theme, or drawn here where the theme has none.
QIcon RevealIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("view-visible"));
    if (!themed.isNull())
        return themed;
    QPixmap eye(32, 32);
    eye.fill(Qt::transparent);
    QPainter painter(&eye);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 2.5));
    QPainterPath lids;
    lids.moveTo(3, 16);
    // The lids are two curves from (3, 16) to (29, 16) and back. With control points at y 3 and y
    // 29 they peak at y 9.5 and 22.5, which leaves room for the pupil from y 11 to 21.
    lids.quadTo(16, 3, 29, 16);
    lids.quadTo(16, 29, 3, 16);
    painter.drawPath(lids);
    painter.setBrush(QColor(70, 70, 70));
    painter.drawEllipse(QPointF(16, 16), 5, 5);
    return QIcon(eye);
}

} // namespace

TFrmLinkwell::TFrmLinkwell(QWidget *AParent) : QDialog(AParent)
{
    BuildForm();
}

TFrmLinkwell::~TFrmLinkwell()
{
    // Covers a window destroyed while still open, for instance when its service is unregistered;
    // after done() the id is -1 and nothing is left to do. The manager holds a bare pointer, so
    // without this Send would call a dead object.
    if (FNotifyId >= 0)
        NotifyManager().Unsubscribe(FNotifyId, this);
}

// Texts are asked for with their design wording, which stays until a host hands over a language.
// The object names given here are looked up again in showEvent, so a rename has to be made in both
// places.
void TFrmLinkwell::BuildForm()
{
    setObjectName(QStringLiteral("TFrmLinkwell"));
    setWindowTitle(PluginResStr(resCptLinkwell, QStringLiteral("配网")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(510, 457);

    auto *search = Named(new QGroupBox(PluginResStr(resCptLwSearch, QStringLiteral("搜索")), this),
                         QStringLiteral("cxGroupBox1"));
    search->setFixedWidth(269);
    auto *searchButton = Named(
        new QPushButton(PluginResStr(resCptLwSearchRouters, QStringLiteral("搜索路由器")), search),
        QStringLiteral("cxButtonSearch"));
    // Push buttons in a QDialog are auto-default, and Return in a text field would press one. It
    // is turned off for all three buttons, so that Return sends no command.
    searchButton->setAutoDefault(false);
    connect(searchButton, &QPushButton::clicked, this, &TFrmLinkwell::cxButtonSearchClick);
    cxLv1 = Named(new QTreeWidget(search), QStringLiteral("cxLv1"));
    cxLv1->setColumnCount(3);
    cxLv1->setHeaderLabels({QStringLiteral("SSID"),
                            PluginResStr(resCptLwSignal, QStringLiteral("信号")),
                            PluginResStr(resCptLwSecurity, QStringLiteral("加密方式"))});
    cxLv1->setColumnWidth(0, 200);
    cxLv1->setRootIsDecorated(false);
    cxLv1->setAccessibleName(QStringLiteral("SSID"));
    // Picking a network copies its name into the SSID field. The item is null when clear() empties
    // the list, and the field then keeps its text. cxTextEdit1 is made further down, which is in
    // time because the list has no rows yet.
    connect(cxLv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *AItem) {
        if (AItem != nullptr)
            cxTextEdit1->setText(AItem->text(0));
    });
    auto *searchLayout = new QVBoxLayout(search);
    searchLayout->addWidget(searchButton);
    searchLayout->addWidget(cxLv1, 1);

    auto *mode =
        Named(new QGroupBox(PluginResStr(resCptLwModeGroup, QStringLiteral("选择操作模式")), this),
              QStringLiteral("cxGroupBox3"));
    cxRadioButtonSTA =
        Named(new QRadioButton(QStringLiteral("STA"), mode), QStringLiteral("cxRadioButtonSTA"));
    cxRadioButtonAPSTA = Named(new QRadioButton(QStringLiteral("APSTA"), mode),
                               QStringLiteral("cxRadioButtonAPSTA"));
    // Both radio buttons have the same parent, which makes them exclusive. With one checked from
    // the start, cxButton2Click always finds a mode to send.
    cxRadioButtonSTA->setChecked(true);
    auto *modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(
        Named(new QLabel(PluginResStr(resCptLwMode, QStringLiteral("操作模式：")), mode),
              QStringLiteral("cxLabelMode")));
    modeLayout->addWidget(cxRadioButtonSTA);
    modeLayout->addWidget(cxRadioButtonAPSTA);
    modeLayout->addStretch(1);

    auto *station = Named(new QGroupBox(PluginResStr(resCptLinkwell, QStringLiteral("配网")), this),
                          QStringLiteral("cxGroupBox4"));
    cxTextEdit1 = Named(new QLineEdit(station), QStringLiteral("cxTextEdit1"));
    cxTextEdit2 = Named(new QLineEdit(station), QStringLiteral("cxTextEdit2"));
    // The key is a secret: hidden while typed, shown only on request.
    cxTextEdit2->setEchoMode(QLineEdit::Password);
    cxTextEdit2->setPlaceholderText(PluginResStr(resCptLwNoKey, QStringLiteral("[未加密]")));
    QAction *reveal = cxTextEdit2->addAction(RevealIcon(), QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("actRevealKey"));
    reveal->setCheckable(true);
    reveal->setToolTip(PluginResStr(resCptLwShowKey, QStringLiteral("显示密码")));
    connect(reveal, &QAction::toggled, this, [this](bool AbShown) {
        cxTextEdit2->setEchoMode(AbShown ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto *send = Named(new QPushButton(PluginResStr(resCptLwSend, QStringLiteral("发送")), station),
                       QStringLiteral("cxButton2"));
    auto *restart =
        Named(new QPushButton(PluginResStr(resCptLwRestart, QStringLiteral("重启")), station),
              QStringLiteral("cxButton1"));
    send->setAutoDefault(false);
    restart->setAutoDefault(false);
    connect(send, &QPushButton::clicked, this, &TFrmLinkwell::cxButton2Click);
    connect(restart, &QPushButton::clicked, this, &TFrmLinkwell::cxButton1Click);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("SSID"), cxTextEdit1);
    form->addRow(QStringLiteral("KEY"), cxTextEdit2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(restart);
    auto *stationLayout = new QVBoxLayout(station);
    stationLayout->addLayout(form);
    stationLayout->addLayout(buttons);
    stationLayout->addStretch(1);

    auto *right = new QVBoxLayout;
    right->addWidget(mode);
    right->addWidget(station, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(search);
    layout->addLayout(right, 1);
}

void TFrmLinkwell::showEvent(QShowEvent *AEvent)
{
    // The window is made once; its texts follow the language the host has now.
    if (PluginTextsSet()) {
        // The caption is rebuilt from the parts DoAction stored, as the bare title would lose the
        // module: with MAC "A1" and no IP it reads "Title - A1".
        setWindowTitle(ModuleCaption(PluginResStr(resCptLinkwell), FsCaptionMac, FsCaptionIp));
        const std::pair<const char *, const TResStr *> texts[] = {
            {"cxGroupBox1", &resCptLwSearch},    {"cxButtonSearch", &resCptLwSearchRouters},
            {"cxGroupBox3", &resCptLwModeGroup}, {"cxLabelMode", &resCptLwMode},
            {"cxGroupBox4", &resCptLinkwell},    {"cxButton2", &resCptLwSend},
            {"cxButton1", &resCptLwRestart}};
        for (const auto &[name, res] : texts) {
            // The type found under the name decides between setTitle and setText. A name that
            // matches no child gives null, every cast fails and the entry is skipped.
            QObject *part = findChild<QObject *>(QLatin1String(name));
            if (auto *group = qobject_cast<QGroupBox *>(part))
                group->setTitle(PluginResStr(*res));
            else if (auto *button = qobject_cast<QPushButton *>(part))
                button->setText(PluginResStr(*res));
            else if (auto *label = qobject_cast<QLabel *>(part))
                label->setText(PluginResStr(*res));
        }
        cxTextEdit2->setPlaceholderText(PluginResStr(resCptLwNoKey));
        if (auto *reveal = findChild<QAction *>(QStringLiteral("actRevealKey")))
            reveal->setToolTip(PluginResStr(resCptLwShowKey));
    }
    QDialog::showEvent(AEvent);
}

// The "@" parameter selects the operation. "GetMessage" describes the window in AResult,
// "SetMessage" or no "@" at all sets the module, and other values change nothing.
bool TFrmLinkwell::DoAction(const TPluginParams &AParams, TPluginParams *AResult)
{
    const TPluginParam *at = AParams.ByName(QStringLiteral("@"));
    if (at != nullptr && at->Value == QLatin1String("GetMessage")) {
        if (AResult != nullptr) {
            AResult->Add(QStringLiteral("@"), QStringLiteral("GetMessage"));
            AResult->Add(QStringLiteral("Caption"),
                         PluginResStr(resCptLinkwell, QStringLiteral("配网")));
            AResult->Add(QStringLiteral("Name"), QStringLiteral("Linkwell"));
        }
        return true;
    }
    if (at != nullptr && at->Value != QLatin1String("SetMessage"))
        return true;
    // An absent parameter reads as empty, so each such call replaces both caption parts.
    FsCaptionMac = AParams.AsString(QStringLiteral("MAC"));
    FsCaptionIp = AParams.AsString(QStringLiteral("IP"));
    setWindowTitle(ModuleCaption(PluginResStr(resCptLinkwell, QStringLiteral("配网")), FsCaptionMac,
                                 FsCaptionIp));
    // ByName rather than AsString, because a MAC that is present but empty is valid: it stands for
    // serial operation and leads to the name "/Dev2Dll".
    if (const TPluginParam *mac = AParams.ByName(QStringLiteral("MAC"))) {
        AMAC = mac->Value;
        // done() puts the id back to -1, so a window used again subscribes for the module named at
        // that time.
        if (FNotifyId == -1) {
            FNotifyId = NotifyManager().IdByName(Dev2DllName(AMAC));
            NotifyManager().Subscribe(FNotifyId, this);
        }
    }
    return true;
}

void TFrmLinkwell::Notify(int AId, const TPluginParams &AParams, bool &AFireNext)
{
    // Left as it came, so receivers behind this one get the text too.
    Q_UNUSED(AFireNext)
    if (FNotifyId < 0 || AId != FNotifyId)
        return;
    ShowParse(AParams.AsString(0));
}

void TFrmLinkwell::ShowParse(const QString &AsStr)
{
    TScanStep step = ScanFeed(FScan, AsStr);
    // Stored before the early return below, so that the progress of a step without networks is not
    // lost. The next notification carries on from it.
    FScan = std::move(step.State);
    if (!step.Networks)
        return;
    // The tree passed as parent owns the row. The three texts follow the header order, and rows
    // are added behind those already listed.
    for (const TScanNetwork &n : step.Details)
        new QTreeWidgetItem(cxLv1, {n.sName, n.sSignal, n.sSecurity});
}

// Accepting, rejecting and the close button all end up here in a QDialog. Unsubscribing comes
// before the base call, which emits finished and so runs the host's closing handler.
void TFrmLinkwell::done(int AResult)
{
    if (FNotifyId >= 0)
        NotifyManager().Unsubscribe(FNotifyId, this);
    FNotifyId = -1;
    QDialog::done(AResult);
}

void TFrmLinkwell::cxButtonSearchClick()
{
    // Cleared before sending: ShowParse only appends, and since Send delivers synchronously an
    // answer could arrive before SendStr returns.
    cxLv1->clear();
    SendStr(WifiScanCommand());
}

void TFrmLinkwell::cxButton2Click()
{
    // The mode goes out at once and the station settings follow after the pause. With STA checked
    // that is WifiModeCommand(false) now and the SSID and key 300 ms later.
    if (cxRadioButtonSTA->isChecked())
        SendStr(WifiModeCommand(false));
    else if (cxRadioButtonAPSTA->isChecked())
        SendStr(WifiModeCommand(true));
    // Read now: what the user sees when pressing is what goes out.
    const QString sta = WifiStaCommand(cxTextEdit1->text(), cxTextEdit2->text());
    // Remembered for the comparison in the timer: if DoAction names another module within the
    // pause, the settings and their key are dropped, not sent to that module.
    const QString mac = AMAC;
    // Passing this as context cancels the call if the window is destroyed first. Closing only
    // hides the window, so the settings still go out then.
    QTimer::singleShot(CModeToStaPauseMs, this, [this, sta, mac] {
        if (mac == AMAC)
            SendStr(sta);
    });
}

void TFrmLinkwell::cxButton1Click()
{
    SendStr(RestartCommand());
}

void TFrmLinkwell::SendStr(const QString &AsCommand)
{
    TPluginParams params;
    // Parameters are positional: 0 is the kind, 1 the command, so the order of the two Add calls
    // matters.
    params.Add(CNotifyKindStr);
    params.Add(AsCommand);
    // The name is made from AMAC at each call: "A1" gives "Dll2Dev/A1", and an empty MAC gives
    // "Dll2Dev/" for serial operation.
    NotifyManager().Send(Dll2DevName(AMAC), params);
}

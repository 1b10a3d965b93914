/*
 * Keeps a group of resource strings in one table of key, English text and Chinese text, and finds
 * the text of an entry by its key. Key and English text come from the string objects of the
 * included headers, so a row made with VANTA_ROW adds only the Chinese; the first row is written
 * out in full instead. ResStrTable builds the table on its first call and hands out the same one
 * afterwards. ResStrOfKey walks that table and passes the key and English text it finds to
 * GetResStr, which picks the text to show.
 */
#include "ui/uResStrTable.h"

#include "base/uResStr.h"
#include "fwup/uFwUpResStr.h"
#include "model/uDevice.h"
#include "plugins/linkwell/uLinkwellResStr.h"
#include "plugins/skylift/uSkyliftResStr.h"
#include "transport/uUartTrx.h"
#include "transport/uUdpSvr.h"
#include "ui/uDevResStr.h"
#include "ui/uExImResStr.h"
#include "ui/uGridResStr.h"
#include "ui/uPluginHostResStr.h"
#include "ui/uResStrings.h"

// The English text is the one the strings header of each part declares, so the two never differ.
#define VANTA_ROW(res, chinese) TResStrEntry{res.sName, res.sText, chinese}

// To add a string, include the header that declares it and add a VANTA_ROW with the object and its
// Chinese text. The translation must keep the numbered places of the English text, because values
// are filled in by number and not by position: resImportStoppedAt has %1 for the line, %2 for the
// total and %3 for the reason in both languages. A percent sign without a digit after it is plain
// text, so "正在读取 %1%" with 40 reads "正在读取 40%". The rows hold pointers and not copies, so whatever
// text they point to must live until the program ends.
const std::vector<TResStrEntry> &ResStrTable()
{
    // clang-format off
    static const std::vector<TResStrEntry> table = {
        {"_Translator", "Official English - Vanta developers", "简体中文 - Vanta developers"},
        VANTA_ROW(resAskFactoryDevs, "恢复 %1 个模块的出厂设置？"),
        VANTA_ROW(resAskRestartDevs, "重启 %1 个模块？"),
        VANTA_ROW(resWebPageNotOpened, "无法打开 %1：没有可用的网页浏览器"),
        VANTA_ROW(resPluginChooseModule, "请读取它所针对的模块，或在设备列表中只勾选该模块"),
        VANTA_ROW(resPluginChooseOneModule, "已勾选 %1 个模块：请只勾选它所针对的模块，或读取该模块"),
        VANTA_ROW(resPluginNoSerialModule, "请先打开串口并读取模块"),
        VANTA_ROW(resImportSent, "%1 行已发送到 %2 个模块，%3 行失败"),
        VANTA_ROW(resImportStoppedAt, "停在第 %1 行（共 %2 行）：%3"),
        VANTA_ROW(resImportDone, "导入：%1"),
        VANTA_ROW(resImportReading, "正在读取 %1%"),
        VANTA_ROW(resImportShowing, "正在显示 %1%"),
        VANTA_ROW(resImportFileLines, "%1 行（%2）"),
        VANTA_ROW(resImportLargeFile, "“%1”有 %2 MB，远大于通常的命令文件。仍要读取吗？"),
        VANTA_ROW(resImportCloseAsk, "导入正在发送第 %1 行（共 %2 行）。停止导入并关闭窗口吗？"),
        VANTA_ROW(resExportedTo, "已导出 %1 行到 %2"),
        VANTA_ROW(resExportLeftOut, "未读取到数值，未导出：%1"),
        VANTA_ROW(resFwUpNoFile, "请选择固件文件"),
        VANTA_ROW(resFwUpFileMissing, "找不到文件：%1"),
        VANTA_ROW(resFwUpFileTooSmall, "文件只有 %1 字节：固件文件以 4 字节的标识开头"),
        VANTA_ROW(resFwUpBadMac, "MAC 必须是 12 位十六进制数字"),
        VANTA_ROW(resFwUpBadIp, "“%1”不是普通点分形式的 IPv4 地址（四个 0 到 255 的数，无前导零）"),
        VANTA_ROW(resFwUpDevBusy, "%1 的升级窗口已经打开"),
        VANTA_ROW(resFwUpStillSending, "文件仍在发送给 %1：请在该传输结束后再开始"),
        VANTA_ROW(resFwUpSvrFailed, "升级服务器无法启动：原因见日志"),
        VANTA_ROW(resCptActionEnCfg, "进入配置状态"),
        VANTA_ROW(resCptActionEntm, "退出配置状态"),
        VANTA_ROW(resCptActionExport, "导出"),
        VANTA_ROW(resCptActionFwUp, "固件升级"),
        VANTA_ROW(resCptActionImport, "导入"),
        VANTA_ROW(resCptActionLoadFile, "执行导入"),
        VANTA_ROW(resCptActionSaveFile, "执行导出"),
        VANTA_ROW(resCptActionSearch, "刷新设备列表"),
        VANTA_ROW(resCptActionSend, "发送（Ctrl+Enter）"),
        VANTA_ROW(resCptActionUartClose, "关闭串口"),
        VANTA_ROW(resCptActionUartOpen, "打开串口"),
        VANTA_ROW(resCptActionUartQuery, "读取参数"),
        VANTA_ROW(resCptActionUseUart, "通过串口操作"),
        VANTA_ROW(resCptActionUseUdp, "通过网络操作"),
        VANTA_ROW(resCptAutoSingle, "自动单选"),
        VANTA_ROW(resCptClear, "清空"),
        VANTA_ROW(resCptClearLvDevs, "清空列表"),
        VANTA_ROW(resCptcxButtonStartUp, "开始升级"),
        VANTA_ROW(resCptcxCheckBoxNoChkMac, "不校验MAC"),
        VANTA_ROW(resCptcxGroupBoxDevs, "设备列表"),
        VANTA_ROW(resCptcxLabelDevIp, "设备 IP:"),
        VANTA_ROW(resCptcxLabelDevMac, "设备 MAC:"),
        VANTA_ROW(resCptcxLabelFile, "固件路径:"),
        VANTA_ROW(resCptcxLabelLoIp, "本机 IP"),
        VANTA_ROW(resCptdxBarLargeButtonLang, "语言"),
        VANTA_ROW(resCptExportFile, "指定文件名"),
        VANTA_ROW(resCptFwForm, "固件升级"),
        VANTA_ROW(resCptImportFile, "选择导入文件"),
        VANTA_ROW(resCptLvDevIP, "IP"),
        VANTA_ROW(resCptLvDevMAC, "MAC"),
        VANTA_ROW(resCptLvDevName, "名称"),
        VANTA_ROW(resCptLvDevSel, "选中"),
        VANTA_ROW(resCptLvDevVer, "版本"),
        VANTA_ROW(resCptSelectAll, "全选"),
        VANTA_ROW(resCptSelectInvert, "反选"),
        VANTA_ROW(resDevDiffNetwork, "此设备和PC不在同一网段,无法操作"),
        VANTA_ROW(resDevsSelectedNum, "设备选中个数"),
        VANTA_ROW(resFailure, "失败"),
        VANTA_ROW(resFwTagNotMatch, "固件标识不匹配"),
        VANTA_ROW(resFwUp, "固件升级"),
        VANTA_ROW(resFwUp1EnterState, "1. 进入升级状态"),
        VANTA_ROW(resFwUp2VerifyInfo, "2. 验证升级信息"),
        VANTA_ROW(resFwUp3TransferFile, "3. 传输固件"),
        VANTA_ROW(resHintLvDevs, "右键点击设备"),
        VANTA_ROW(resMacNotMatch, "MAC不匹配"),
        VANTA_ROW(resNoSelectedHint, "只向选中的设备发送指令,当前无选中的设备"),
        VANTA_ROW(resOutTime, "超时"),
        VANTA_ROW(resParamArea, "参数区"),
        VANTA_ROW(resParamArea2, "参数区 -- 请勾选要导出的参数"),
        VANTA_ROW(resParamsQueryFromDevice, "从设备读取到的参数"),
        VANTA_ROW(resPlsWait, "请耐心等待"),
        VANTA_ROW(resPlsWaitMoment, "请稍等"),
        VANTA_ROW(resPortBeOccupied, "端口被占用"),
        VANTA_ROW(resQueryFail, "查询失败"),
        VANTA_ROW(resQuerySuccess, "查询成功"),
        VANTA_ROW(resRequestFile, "请求文件"),
        VANTA_ROW(resRequestTimedOut, "请求超时"),
        VANTA_ROW(resSelectedEffect, "操作会对所有选中的设备生效。修改参数后需重启。"),
        VANTA_ROW(resSetFail, "设置失败"),
        VANTA_ROW(resSetSuccess, "设置成功"),
        VANTA_ROW(resSpecifyCorrectFile, "请指定正确的文件"),
        VANTA_ROW(resSuccess, "成功"),
        VANTA_ROW(resUartEffectDevsHint, "下列参数修改后,需重启才能生效。"),
        VANTA_ROW(resFwUpPortDenied, "端口 %1 仅限特权程序使用。请对 Vanta 执行 \"setcap cap_net_bind_service=+ep\"，或以 root 身份运行 Vanta。"),
        VANTA_ROW(resFwUpPortFailed, "无法打开端口 %1：%2"),
        VANTA_ROW(resFwUpNoAddress, "没有本机 IPv4 地址：升级服务器在所有地址上监听"),
        VANTA_ROW(resCptEthFwUp, "以太网固件升级"),
        VANTA_ROW(resCptLvWeb, "打开网页"),
        VANTA_ROW(resCptLvDevOper, "操作"),
        VANTA_ROW(resCptFindDevice, "查找设备 ..."),
        VANTA_ROW(resCptSearchSettings, "设置搜索参数"),
        VANTA_ROW(resCptSearchWord, "搜索字"),
        VANTA_ROW(resCptSearchPort, "端口号"),
        VANTA_ROW(resCptSerialSettings, "设置串口参数"),
        VANTA_ROW(resCptSerialPort, "串口号"),
        VANTA_ROW(resCptSerialBaud, "波特率"),
        VANTA_ROW(resCptSerialParity, "校验位"),
        VANTA_ROW(resCptSerialByteSize, "数据位"),
        VANTA_ROW(resCptSerialStopBits, "停止位"),
        VANTA_ROW(resCptSerialFc, "流控"),
        VANTA_ROW(resCptInspector, "属性"),
        VANTA_ROW(resCptStopImport, "停止"),
        VANTA_ROW(resCptWifiFwUp, "Wi-Fi 固件升级"),
        VANTA_ROW(resCptSkyChooseFile, "选择固件："),
        VANTA_ROW(resCptSkyChooseTitle, "选择固件"),
        VANTA_ROW(resSkyNote1, " 注意：请在搜索到设备后30秒内进行下列操作，否则，"),
        VANTA_ROW(resSkyNote2, " 请关闭窗口，重新搜索设备！"),
        VANTA_ROW(resSkyStep1, " 1. 选择固件路径"),
        VANTA_ROW(resSkyStep2, " 2. 点击【开始升级】按钮"),
        VANTA_ROW(resSkyUpSuccess, "升级成功"),
        VANTA_ROW(resSkyUpFailure, "升级失败"),
        VANTA_ROW(resSkyTimeout, "超时，请重新搜索设备升级！"),
        VANTA_ROW(resSkyPlsWait, "请耐心等待。。。"),
        VANTA_ROW(resSkyStartUp, "开始升级"),
        VANTA_ROW(resCptLinkwell, "配网"),
        VANTA_ROW(resCptLwSearch, "搜索"),
        VANTA_ROW(resCptLwSearchRouters, "搜索路由器"),
        VANTA_ROW(resCptLwModeGroup, "选择操作模式"),
        VANTA_ROW(resCptLwMode, "操作模式："),
        VANTA_ROW(resCptLwNoKey, "[未加密]"),
        VANTA_ROW(resCptLwShowKey, "显示密码"),
        VANTA_ROW(resCptLwSend, "发送"),
        VANTA_ROW(resCptLwRestart, "重启"),
        VANTA_ROW(resNotRead, "未读取"),
    };
    // clang-format on
    return table;
}

#undef VANTA_ROW

// Turns a key that is known only at run time into its text; code that has the string object at
// hand needs no search. For "resNotRead" it finds the row with "not read" and gives GetResStr a
// TResStr made of these two, the same pair that the object resNotRead carries. Keys are compared
// byte by byte, so letter case counts and "resnotread" is an unknown key.
QString ResStrOfKey(const char *AsKey)
{
    // The search runs from the top and ends at the first match, so a second row with the same key
    // would have no effect here. It may pass the whole table, which suits a lookup for a caption
    // but not one inside a tight loop. qstrcmp accepts null, so a null AsKey matches no row and
    // falls through to the end.
    for (const TResStrEntry &entry : ResStrTable())
        if (qstrcmp(entry.sKey, AsKey) == 0)
            return GetResStr(TResStr{entry.sKey, entry.sEnglish});
    // An unknown key comes back as its own text, so the caller can show something that names the
    // missing entry. fromLatin1 makes one character of each byte, which fits plain ASCII keys; a
    // null key gives a null string.
    return QString::fromLatin1(AsKey);
}

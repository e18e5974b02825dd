#pragma once

#include "productfacts.h"
#include "twstring.h"

#include <string>

// Every text the installer shows, in Simplified Chinese as its users read it. The window's title
// and the message boxes' caption carry the product's display name (productfacts.h).
namespace texts
{
// The window's title: the display name, the version, then this.
constexpr const wchar_t* kWindowTitleSuffix = L"安装程序";

// The welcome view and its options panel.
constexpr const wchar_t* kDirectoryCaption = L"安装目录";
constexpr const wchar_t* kAgree = L"我已阅读并同意";
constexpr const wchar_t* kLicence = L"软件许可协议";
constexpr const wchar_t* kInstall = L"一键安装";
constexpr const wchar_t* kMoreOptionsDown = L"更多选项 ↓";
constexpr const wchar_t* kMoreOptionsUp = L"更多选项 ↑";
constexpr const wchar_t* kAutostart = L"开机自动启动";
constexpr const wchar_t* kBrowse = L"浏览";
constexpr const wchar_t* kChooseDirectory = L"选择目录";
// What a screen reader calls the controls whose look carries no text of its own.
constexpr const wchar_t* kMoreOptions = L"更多选项";
constexpr const wchar_t* kClose = L"关闭";
constexpr const wchar_t* kProgress = L"安装进度";
constexpr const wchar_t* kInvalidDirectory = L"安装目录非法，请重新选择！";
// "Not enough disk space (<megabytes>M needed), please choose again!"
inline std::wstring diskSpaceMessage (int megabytes)
{
    return L"安装磁盘空间不足（需" + toDecimalString (megabytes) + L"M），请重新选择！";
}

// The installing, finished and error views.
constexpr const wchar_t* kExtracting = L"正在解压";
constexpr const wchar_t* kInstalling = L"正在安装";
constexpr const wchar_t* kExit = L"退出";
constexpr const wchar_t* kLaunch = L"立即体验";
constexpr const wchar_t* kError = L"发生错误了！";
constexpr const wchar_t* kSuccess = L"安装成功！";
constexpr const wchar_t* kPackageDamaged = L"安装包损坏，请重新下载！";
constexpr const wchar_t* kCopyFailed = L"复制文件失败，请重启后尝试。";
// A progress line: the word, then the percentage in full-width brackets.
inline std::wstring progressLine (const wchar_t* word, uint32_t percent)
{
    std::wstring line = word;
    if (percent != 0)
        line += L"（" + toDecimalString (percent) + L"%）";
    return line;
}

// The message boxes of the product check, and their buttons where the framework draws them.
constexpr const wchar_t* kThirtyTwoBitSystem = L"当前操作系统为32位系统，请升级到64位系统才能正常安装";
inline std::wstring stillRunningMessage()
{
    return std::wstring (L"请退出") + product::kDisplayName + L"相关进程后重试";
}
constexpr const wchar_t* kOk = L"确定";
constexpr const wchar_t* kRetry = L"重试";
constexpr const wchar_t* kCancel = L"取消";

// What the framework's own folder browser shows (Linux without a desktop folder dialog). Its one
// use here is choosing a folder, so its accepting button says so.
constexpr const wchar_t* kChooseButton = L"选择";
constexpr const wchar_t* kNameField = L"名称：";
constexpr const wchar_t* kNewFolder = L"新建文件夹";
constexpr const wchar_t* kFolderName = L"请输入文件夹的名称";
constexpr const wchar_t* kCreateFolder = L"新建";
constexpr const wchar_t* kFolderNotCreated = L"无法新建文件夹！";
constexpr const wchar_t* kGoUp = L"上一级文件夹";
constexpr const wchar_t* kHomeFolder = L"主文件夹";
constexpr const wchar_t* kDesktop = L"桌面";
constexpr const wchar_t* kDocuments = L"文档";
constexpr const wchar_t* kMusic = L"音乐";
constexpr const wchar_t* kPictures = L"图片";
constexpr const wchar_t* kNoEarlierChoices = L"（无）";
} // namespace texts

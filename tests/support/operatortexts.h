#pragma once

// The captions, status lines and messages that several tests expect the
// operator to read, each written once.

#include <QString>

namespace tarvelo::testing {

// The connect button.
inline const QString ConnectCaption = QStringLiteral("连   接");
inline const QString DisconnectCaption = QStringLiteral("断开连接");

// The cruise button: before a cruise and while one runs.
inline const QString CruiseStartCaption = QStringLiteral("自动  巡航");
inline const QString CruiseCancelCaption = QStringLiteral("取消  巡航");

// Link status lines and messages.
inline const QString ConnectedMessage = QStringLiteral("设 备 已 连 接 ！ ！ ！");
inline const QString NetworkDownStatus = QStringLiteral("连接已断开...");
inline const QString DeviceChangedStatus = QStringLiteral("设备已断开连接");
inline const QString ConnectFirstMessage = QStringLiteral("请先连接设备再操作!");

// The message after a save that failed, and its form when all three state
// files failed.
inline const QString NotSavedPrefix = QStringLiteral("以下文件未能保存：");
inline const QString NothingSavedMessage =
    NotSavedPrefix + QStringLiteral("123.ini、321.ini、322.ini");

} // namespace tarvelo::testing

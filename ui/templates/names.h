// Names of the controls and menus the handlers address (the templates name the rest).
#pragma once

#include <string_view>

namespace gamebox::ui::names {

// Every window that shows pages holds its browser under this name.
inline constexpr std::string_view kBrowser = "超文本浏览框1";

// LobbyWindow
inline constexpr std::string_view kLobbyCloseButton = "关闭按钮";
inline constexpr std::string_view kLobbyMinimiseButton = "最小化按钮";
inline constexpr std::string_view kLobbyRefreshButton = "刷新按钮";
inline constexpr std::string_view kLobbyOfficialLink = "超级链接框2";
inline constexpr std::string_view kLobbyHiddenLink = "超级链接框1";
inline constexpr std::string_view kTrayMenu = "托盘菜单";
inline constexpr int kTrayMenuShow = 0;  // 显示程序窗口
inline constexpr int kTrayMenuSite = 1;  // 访问官方网站
inline constexpr int kTrayMenuExit = 2;  // 退出游戏盒子

// GameWindow
inline constexpr std::string_view kGameLink = "超级链接框1";

// CloseChoiceWindow
inline constexpr std::string_view kChoiceCancel = "取消当前选择操作";
inline constexpr std::string_view kChoiceExit = "退出程序";
inline constexpr std::string_view kChoiceToTray = "最小化到托盘";

}  // namespace gamebox::ui::names

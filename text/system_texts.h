// The fixed texts the system shows and sends, as GBK byte texts. The sources hold
// them in UTF-8; they are converted once, on first use.
#pragma once

#include "text/bytes.h"

namespace gamebox::text {

struct SystemTexts {
  Bytes box_title_suffix;             // 游戏盒子
  Bytes message_box_caption;          // 信息：
  Bytes creation_hint;                // 21 blanks + the hotkey hint (95 bytes)
  Bytes title_hint;                   // 20 blanks + the hotkey hint (94 bytes)
  Bytes confirm_exit_box;             // tray menu exit while a game is open
  Bytes confirm_close_game;           // the game window's close question
  Bytes confirm_reload_game;          // F5 / "refresh"
  Bytes notice_hide_hint;             // the first "hiddon" of a game window
  Bytes confirm_shortcut;             // the first-run offer
  Bytes official_link_prefix;         // 访问
  Bytes official_link_suffix;         // 首页
  Bytes shortcut_name_suffix;         // 游戏盒子.lnk
  Bytes shortcut_description_suffix;  // 盒子快捷方式
  Bytes home_page_prefix;             // 访问
  Bytes home_page_suffix;             // 官方网站.html
  // The page a browser shows when a page could not be loaded.
  Bytes load_failed_heading;       // 页面加载失败
  Bytes load_failed_reload;        // 重新加载
  Bytes load_failed_connect;       // the server could not be reached
  Bytes load_failed_host;          // the server's name is not known
  Bytes load_failed_timed_out;     // no answer in time
  Bytes load_failed_proxy;         // the proxy server refused
  Bytes load_failed_other;         // any other network failure
  Bytes load_failed_page_stopped;  // the page's process kept ending: no more reloads by itself
  // A page's own questions and notices in the game window.
  Bytes leave_page_question;  // a page asks before it is left
  Bytes download_saved;       // followed by the saved file's path
};

const SystemTexts& Texts();

// Converts a UTF-8 literal of the sources to GBK.
Bytes Gbk(std::string_view utf8);

}  // namespace gamebox::text

/*
 * Builds the whole set of texts inside one function-local static: the first call to Texts() runs
 * the lambda, which passes each literal through Gbk(), and later calls return a reference to the
 * same constant object.
 */
#include "text/system_texts.h"

#include "platform/codepage.h"

namespace gamebox::text {

Bytes Gbk(std::string_view utf8) { return platform::Utf8ToGbk(utf8); }

const SystemTexts& Texts() {
  static const SystemTexts texts = [] {
    // In GBK the hint takes 74 bytes, two for a Chinese character and one for an ASCII character,
    // so rewording it changes both lengths the tests pin.
    const Bytes hotkey_hint = Gbk("快捷键:F5刷新游戏 / F11切换全屏 / Ctrl+F11老板键 快速静音隐藏,再按一次显示");
    SystemTexts t;
    t.box_title_suffix = Gbk("游戏盒子");
    t.message_box_caption = Gbk("信息：");
    // 21 + 74 = 95 bytes; title_hint below has one blank less, 94.
    t.creation_hint = Bytes(21, ' ') + hotkey_hint;
    t.title_hint = Bytes(20, ' ') + hotkey_hint;
    t.confirm_exit_box =
        Gbk("是否退出游戏盒子?\r\n>>当前正在游戏中,如果在副本里面有可能任务失败\r\n>>确认退出 选择确定");
    t.confirm_close_game = Gbk("是否退出当前游戏,如果在副本里面有可能任务失败\r\n确认退出");
    t.confirm_reload_game = Gbk("是否刷新本页面,如果在副本中会有可能会丢失任务或者重新任务\r\n确认刷新");
    t.notice_hide_hint = Gbk("按CTRL+F11重新显示,或者双击右下角图标显示游戏页面");
    t.confirm_shortcut = Gbk("是否在桌面创建快捷方式方便启动\r\n>>快捷方式可以帮你快速找到运行程序");
    t.official_link_prefix = Gbk("访问");
    t.official_link_suffix = Gbk("首页");
    t.shortcut_name_suffix = Gbk("游戏盒子.lnk");
    t.shortcut_description_suffix = Gbk("盒子快捷方式");
    t.home_page_prefix = Gbk("访问");
    t.home_page_suffix = Gbk("官方网站.html");
    t.load_failed_heading = Gbk("页面加载失败");
    t.load_failed_reload = Gbk("重新加载");
    t.load_failed_connect = Gbk("无法连接到服务器,请检查网络连接");
    t.load_failed_host = Gbk("找不到服务器,请检查网络连接或网址");
    t.load_failed_timed_out = Gbk("连接服务器超时,请稍后再试");
    t.load_failed_proxy = Gbk("代理服务器拒绝了连接,请检查代理设置");
    t.load_failed_other = Gbk("网络错误,页面无法打开");
    t.load_failed_page_stopped = Gbk("页面多次停止运行,已不再自动重新加载");
    t.leave_page_question = Gbk("确定要离开此页面吗?");
    // The closing line break puts the appended path on its own line.
    t.download_saved = Gbk("文件已下载到:\r\n");
    return t;
  }();
  return texts;
}

}  // namespace gamebox::text

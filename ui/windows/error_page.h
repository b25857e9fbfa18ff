// The page a browser control shows in place of one that could not be loaded: the
// box's colours, the site's title, "页面加载失败" with the reason, and a "重新加载"
// button that is a plain link to the failed address, so that reloading goes through
// the window's usual navigation rules. Pure.
#pragma once

#include <string>
#include <string_view>

#include "ui/types/types.h"

namespace gamebox::ui {

// The page's HTML as a GBK text. The title and the address are outside input: every
// text is escaped, the page runs no script and loads nothing, and the button is there
// only for an http or https address (a "javascript:" address never becomes a link).
std::string LoadErrorPage(std::string_view site_title, LoadFailure why, std::string_view address);

// The reason shown for a failure, a GBK text of the system's.
const std::string& LoadFailureReason(LoadFailure why);

}  // namespace gamebox::ui

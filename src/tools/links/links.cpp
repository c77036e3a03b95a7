#include "tools/links/links.h"

#include "base/text.h"
#include "platform/process.h"

namespace vesk {

Result<bool> open_external_url(const std::string& url) {
  std::string_view link = trim(url);
  // A blank or control character inside a link is never part of a web address; letting it
  // through would hand `open` a text that it may split or read as something else.
  if (!(link.starts_with("http://") || link.starts_with("https://")) || has_space_or_control(link))
    return fail("Only http(s) URLs are allowed");
  TRY(start_process({.argv = {"open", std::string(link)}}));
  return true;
}

}  // namespace vesk

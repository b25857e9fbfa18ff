/*
 * Computes an MD5 digest with GLib's checksum object, which is freed on return.
 */
#include "platform/digest.h"

#include <glib.h>

namespace gamebox::platform {

Md5Digest Md5(std::string_view bytes) {
  Md5Digest digest{};
  g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_MD5);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  // In: the room in the buffer; out: the bytes written.
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  return digest;
}

}  // namespace gamebox::platform

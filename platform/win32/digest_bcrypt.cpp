/*
 * Computes an MD5 digest through the system's BCrypt library: open the algorithm, create a hash,
 * feed it the bytes, finish, then release both in reverse order. When a step fails the later ones
 * are skipped, but what was opened is still released.
 */
#include "platform/digest.h"

#include <windows.h>

#include <bcrypt.h>

namespace gamebox::platform {

Md5Digest Md5(std::string_view bytes) {
  Md5Digest digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    return digest;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    // BCryptHashData takes a mutable pointer but only reads; feed large inputs in pieces.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    std::size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
      // BCrypt takes a 32-bit length, so 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB.
      const ULONG piece = left > 0x40000000 ? 0x40000000 : static_cast<ULONG>(left);
      ok = BCRYPT_SUCCESS(BCryptHashData(hash, data, piece, 0));
      data += piece;
      left -= piece;
    }
    if (ok) BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

}  // namespace gamebox::platform

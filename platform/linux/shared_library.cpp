/*
 * Gives a dlopen handle a single owner: moves hand it over and leave the source empty, so each
 * handle is closed at most once.
 */
#include "platform/linux/shared_library.h"

#include <utility>

namespace gamebox::platform::linux_ {

SharedLibrary SharedLibrary::Open(const std::string& file, int flags) {
  SharedLibrary library(dlopen(file.c_str(), flags));
  if (!library.loaded()) {
    // dlerror() describes the latest failure and clears it, so its text is copied before another
    // dl call can replace it.
    const char* why = dlerror();
    library.error_ = why != nullptr ? why : "unknown";
  }
  return library;
}

SharedLibrary::~SharedLibrary() { Close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // The library held so far is released first, or overwriting handle_ would leave it loaded.
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace gamebox::platform::linux_

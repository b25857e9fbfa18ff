// A shared library loaded at run time, closed when its holder goes (unless it is kept for
// the run), with typed lookups of its functions.
#pragma once

#include <dlfcn.h>

#include <string>

namespace gamebox::platform::linux_ {

class SharedLibrary {
 public:
  // Loads `file` (a name the loader searches for, or a path) with dlopen's `flags`; when
  // it cannot be loaded the holder is empty and error() says why.
  static SharedLibrary Open(const std::string& file, int flags);

  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The symbol `name` as a `Type*` (a function type, as decltype(::f) gives it, or the
  // type of an object); null when the library lacks it or none is loaded.
  template <typename Type>
  Type* Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<Type*>(dlsym(handle_, name));
  }

  // Sets `function` to the library's `name`; false (and `function` null) when it lacks it.
  template <typename Function>
  bool Find(const char* name, Function*& function) const {
    function = Symbol<Function>(name);
    return function != nullptr;
  }

  // Leaves the library loaded until the process ends, for code (threads, callbacks, the
  // toolkit's objects) that may still run in it at exit; the holder is then empty.
  void KeepForTheRun() { handle_ = nullptr; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void Close();

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace gamebox::platform::linux_

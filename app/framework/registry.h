// Process-wide registry of services and controllers, one instance per type, found by
// type. The registry owns what is put into it; a Controller gets its life-cycle hooks
// (see controller.h). UI thread only; nothing here is locked.
//
//   Registry::instance().put(std::make_unique<AuthService>(), /*permanent=*/true);
//   Registry::instance().lazyPut<HistoryListController>([] { return std::make_unique<...>(); });
//   AuthService::to().currentAccount();          // with `public Registered<AuthService>`
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "framework/controller.h"

namespace moravin {

class Registry final {
 public:
  // The process-wide registry (made on first use, never destroyed).
  static Registry& instance();

  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry();  // closes everything still registered, newest first

  // Registers `object` under its static type T and, for a Controller, runs onInit() at
  // once. A permanent entry survives remove() unless forced. When T is already
  // registered the existing instance is kept (the new one is dropped with a warning) and
  // returned, so a binding entered twice does not lose its controller's state.
  template <class T>
  T& put(std::unique_ptr<T> object, bool permanent = false);

  // Registers a factory; the object is made (and onInit() run) at the first find().
  // Ignored when T is already registered.
  template <class T>
  void lazyPut(std::function<std::unique_ptr<T>()> factory, bool permanent = false);

  // The instance of T (made now for a lazy entry), or nullptr when none is registered.
  template <class T>
  [[nodiscard]] T* find();

  // Like find() but T must be registered; a missing T is a programming error and aborts
  // with the type's name.
  template <class T>
  [[nodiscard]] T& get();

  // True when T is registered (made or still lazy).
  template <class T>
  [[nodiscard]] bool isRegistered() const {
    return entries_.count(std::type_index(typeid(T))) != 0;
  }

  // Removes T: a Controller's onClose() runs, then the object is destroyed. A permanent
  // entry is kept unless `force`. Returns whether something was removed.
  template <class T>
  bool remove(bool force = false) {
    return removeKey(std::type_index(typeid(T)), force);
  }

  // Removes every entry, permanent ones included, newest first. For process end and tests.
  void clear();

  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<void> object;       // empty while a lazy entry is not yet made
    Controller* controller = nullptr;   // the same object seen as a Controller, if it is one
    std::function<std::shared_ptr<void>(Controller*&)> factory;
    bool permanent = false;
    std::uint64_t order = 0;            // registration order, for clear()
  };

  template <class T>
  static std::shared_ptr<void> adopt(std::unique_ptr<T> object, Controller*& controller) {
    if constexpr (std::is_base_of_v<Controller, T>) {
      controller = object.get();
    } else {
      controller = nullptr;
    }
    return std::shared_ptr<T>(std::move(object));
  }

  // Non-template halves (registry.cc).
  void* insert(std::type_index key, Entry entry, const char* typeName);
  void* lookup(std::type_index key);
  bool removeKey(std::type_index key, bool force);
  [[noreturn]] static void missing(const char* typeName);

  std::unordered_map<std::type_index, Entry> entries_;
  std::uint64_t nextOrder_ = 0;
};

template <class T>
T& Registry::put(std::unique_ptr<T> object, bool permanent) {
  Entry entry;
  entry.permanent = permanent;
  entry.object = adopt<T>(std::move(object), entry.controller);
  return *static_cast<T*>(insert(std::type_index(typeid(T)), std::move(entry), typeid(T).name()));
}

template <class T>
void Registry::lazyPut(std::function<std::unique_ptr<T>()> factory, bool permanent) {
  Entry entry;
  entry.permanent = permanent;
  entry.factory = [factory = std::move(factory)](Controller*& controller) {
    return adopt<T>(factory(), controller);
  };
  insert(std::type_index(typeid(T)), std::move(entry), typeid(T).name());
}

template <class T>
T* Registry::find() {
  return static_cast<T*>(lookup(std::type_index(typeid(T))));
}

template <class T>
T& Registry::get() {
  if (T* found = find<T>()) return *found;
  missing(typeid(T).name());
}

// Mix-in giving a registered class the `T::to()` look-up:
//   class CalendarService : public Controller, public Registered<CalendarService> {...};
template <class T>
class Registered {
 public:
  [[nodiscard]] static T& to() { return Registry::instance().get<T>(); }
  [[nodiscard]] static T* maybe() { return Registry::instance().find<T>(); }
};

}  // namespace moravin

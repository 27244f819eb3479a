#include "framework/registry.h"

#include <cxxabi.h>
#include <glib.h>

#include <cstdlib>
#include <limits>

namespace moravin {
namespace {

std::string demangle(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = (status == 0 && readable != nullptr) ? readable : name;
  std::free(readable);
  return out;
}

}  // namespace

Registry& Registry::instance() {
  // Never destroyed: services may still be looked up by exit handlers.
  static Registry* registry = new Registry();
  return *registry;
}

Registry::~Registry() { clear(); }

void* Registry::insert(std::type_index key, Entry entry, const char* typeName) {
  if (entries_.count(key) != 0) {
    g_warning("%s is already registered; keeping the existing instance", demangle(typeName).c_str());
    return lookup(key);
  }
  entry.order = nextOrder_++;
  void* object = entry.object.get();
  Controller* controller = entry.controller;
  entries_.emplace(key, std::move(entry));
  // Runs after insertion so the start hook can already find its own type.
  if (object != nullptr && controller != nullptr) controller->runInit();
  return object;
}

void* Registry::lookup(std::type_index key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  if (it->second.object || !it->second.factory) return it->second.object.get();

  auto factory = it->second.factory;  // the call may change the map
  Controller* controller = nullptr;
  std::shared_ptr<void> made = factory(controller);
  it = entries_.find(key);
  if (it == entries_.end()) return nullptr;  // removed while being made
  if (it->second.object) return it->second.object.get();
  it->second.object = std::move(made);
  it->second.controller = controller;
  void* object = it->second.object.get();
  if (controller != nullptr) controller->runInit();
  return object;
}

bool Registry::removeKey(std::type_index key, bool force) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  if (it->second.permanent && !force) return false;
  std::shared_ptr<void> keep = it->second.object;  // alive until onClose has returned
  Controller* controller = it->second.controller;
  if (controller != nullptr) controller->runClose();
  it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
  return true;
}

void Registry::clear() {
  // Each pass removes the newest entry; onClose hooks may register or remove others, so
  // the pass count is bounded rather than trusted to shrink.
  const std::size_t maxPasses = entries_.size() * 4 + 64;
  for (std::size_t pass = 0; pass < maxPasses && !entries_.empty(); ++pass) {
    auto newest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.order > newest->second.order) newest = it;
    }
    removeKey(newest->first, /*force=*/true);
  }
  if (!entries_.empty()) {
    g_warning("registry: %zu entries left after clearing", entries_.size());
    entries_.clear();
  }
}

void Registry::missing(const char* typeName) {
  g_error("%s is not registered", demangle(typeName).c_str());
  std::abort();  // g_error does not return; keeps [[noreturn]] honest for the compiler
}

}  // namespace moravin

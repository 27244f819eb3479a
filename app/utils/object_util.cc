/*
 * Gives both nlohmann JSON types one emptiness test: a shared template does the work, and the two
 * overloads only choose the type it is instantiated with.
 */
#include "utils/object_util.h"

namespace moravin {
namespace {

template <class J>
bool jsonEmpty(const J& value) {
  if (value.is_null()) return true;
  if (value.is_string()) return value.template get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return value.empty();
  return false;  // numbers, booleans, binary
}

}  // namespace

bool ObjectUtil::isEmpty(const nlohmann::json& value) { return jsonEmpty(value); }

bool ObjectUtil::isEmpty(const nlohmann::ordered_json& value) { return jsonEmpty(value); }

}  // namespace moravin

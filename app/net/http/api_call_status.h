// The request state that page controllers keep as an observable value (starting at
// holding); the HTTP client itself does not use it. Plain enum.
#pragma once

namespace moravin {

enum class ApiCallStatus { empty, loading, success, error, holding };

}  // namespace moravin

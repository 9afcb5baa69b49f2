#pragma once

#include <stdexcept>
#include <string>

namespace Zelvo {

// Raised when a stored document cannot be read (or an object not written).
class SerializationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Zelvo

#include "output/output_size.hpp"

#include "host/failure.hpp"

namespace kx::tool {

// Raises the error for checkIndentedSize, which calls it only once the estimate has passed the
// limit.
void refuseOversized(std::uint64_t limit, const std::string &file, const std::string &instead) {
  documentError(file + ": the indented text would be larger than " + std::to_string(limit) +
                " bytes (--max-output SIZE); " + instead);
}

}  // namespace kx::tool

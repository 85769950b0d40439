/*
 * Turns macros set by the build into functions, so only this source needs their definitions.
 */
#include "paths.hpp"

namespace kxtest {

const char *libraryFile() { return KESTXML_LIBRARY_FILE; }
const char *platformFile() { return KESTXML_PLATFORM_FILE; }
const char *sourceDir() { return KESTXML_SOURCE_DIR; }
const char *binaryDir() { return KESTXML_BINARY_DIR; }
bool sanitized() { return KESTXML_SANITIZED; }

}  // namespace kxtest

// Where the build put the things a test looks at from outside.
#pragma once

namespace kxtest {

const char *libraryFile();   // the built libKestXMLDrv.so
const char *platformFile();  // the built libuefilinux.so.1
const char *sourceDir();     // the project's source tree
const char *binaryDir();     // the build tree
bool sanitized();            // built with sanitizers (their runtimes are NEEDED)

}  // namespace kxtest

# Debian packages of the build: `cpack -G DEB` in the build folder makes
#   libkestxmldrv      the libraries: libKestXMLDrv.so and libuefilinux.so.1
#   libkestxmldrv-dev  the headers, the pkg-config file, the CMake package
#   kestxml            the tool, its manual page and its bash completion
# for the prefix /usr. Every installed path is relative to the prefix (the
# tool finds the library from its own folder), so the packages hold the same
# tree as `cmake --install`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestxml)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KestXML developers <kestxml@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Depends: the C and C++ runtimes from dpkg-shlibdeps (which finds
# libuefilinux.so.1 in the build tree, as the packages are built apart), and
# each other's exact version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/platform)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)

# Each package's summary is the project's description; these follow it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkestxmldrv)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The libraries: libKestXMLDrv.so offers an XML parser and writer
as two protocol records, which it registers in the platform's protocol
database, libuefilinux.so.1.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkestxmldrv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "The development files: the headers KestXMLDrv.h and uefilinux.h,
the pkg-config file kestxml.pc and the CMake package KestXML
(target KestXML::KestXMLDrv).")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME kestxml)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION text)
set(CPACK_COMPONENT_TOOL_DESCRIPTION "The tool kestxml, which formats, queries and edits XML documents
through libKestXMLDrv.so, with its manual page and its bash completion.")

include(CPack)

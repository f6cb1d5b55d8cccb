# What `cmake --install` puts under the prefix, and the Debian package made from it by CPack.
# The host executable and the module link our static libraries in, so only they and the
# documents are installed; no headers or static libraries: nothing builds against us.

if(TARGET tavra)
  install(TARGETS tavra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET templatesearch)
  # The module is opened by the path the registry names, never through the library path, so it
  # lives in a folder of the host's own.
  install(TARGETS templatesearch LIBRARY DESTINATION ${TS_INSTALL_ADDONDIR}
                                 NAMELINK_SKIP)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# docs/ keeps its name so that the README's references to docs/*.md still lead somewhere.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md")

set(TS_PACKAGE_MAINTAINER "Tavra template search maintainers <maintainers@tavra.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavra-template-search)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "template search add-on for a desktop GIS, with the tavra reference host")
# CPack puts the summary first and indents these lines as a Debian description; the command,
# indented once more, is shown as it is (the closing newline keeps CPack from trimming it).
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Administrators define search templates (named lists of fields, some over"
  "lookup tables) and bind them to map layers' attribute tables; users open a"
  "template's search window from the host's menu, type values and find map"
  "objects."
  ""
  "This package holds the add-on module libtemplatesearch.so and tavra, a"
  "reference host that keeps a project in one SQLite file, loads the module"
  "through its entry points and draws the map with Qt 6. Each user registers"
  "the module once:"
  " tavra register ${CMAKE_INSTALL_PREFIX}/${TS_INSTALL_ADDONDIR}/libtemplatesearch.so"
  "")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages come from dpkg-shlibdeps (dpkg-dev); Qt's platform plugins are loaded at
# run time, so no linked library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The package installs where the build was configured to install, so the module's folder named in
# the description and the README is the one in the package.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
include(CPack)

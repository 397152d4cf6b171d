# The program as a desktop program: the binaries, the launcher, its icon in
# the hicolor theme and the AppStream metainfo, installed by `cmake --install`
# and packed by CPack as a Debian package:
#   cmake --build build --target package    ->  build/tarvelo_<version>_amd64.deb
# The package's version is the project's.
include(GNUInstallDirs)

set(TARVELO_APP_ID com.tarvelo.Tarvelo)

# The changelog's newest entry names this version and gives the release its
# date (the metainfo's release, the manual pages' date).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog changelog ENCODING UTF-8)
list(GET changelog 0 newest)
if(NOT newest MATCHES "^tarvelo \\(([^)]+)\\) ")
    message(FATAL_ERROR "packaging/debian/changelog: its first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/debian/changelog: the newest entry is for ${CMAKE_MATCH_1}, "
        "the project's version is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 signature)
if(NOT signature MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/debian/changelog: the newest entry has no date")
endif()
# "3" and "03" alike.
math(EXPR day "${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
    set(month 0${month})
endif()
if(day LESS 10)
    set(day 0${day})
endif()
set(TARVELO_RELEASE_DATE ${year}-${month}-${day})
# The project has no web page of its own yet: without an address the package
# and the metainfo name none.
set(TARVELO_WEB_URL "" CACHE STRING
    "The project's web address, if it has one: the package's homepage; the metainfo shows <address>/docs/main-window.png")
if(TARVELO_WEB_URL STREQUAL "https://tarvelo.example")
    # The placeholder that builds configured before kept in their caches.
    set(TARVELO_WEB_URL "" CACHE STRING "The project's web address, if it has one" FORCE)
endif()
set(TARVELO_METAINFO_WEB "")
if(TARVELO_WEB_URL)
    set(TARVELO_METAINFO_WEB "
  <url type=\"homepage\">${TARVELO_WEB_URL}</url>
  <screenshots>
    <screenshot type=\"default\">
      <caption>主窗口</caption>
      <image>${TARVELO_WEB_URL}/docs/main-window.png</image>
    </screenshot>
  </screenshots>")
endif()
set(TARVELO_MAINTAINER "Tarvelo 开发组 <dev@tarvelo.example>" CACHE STRING
    "Who the package names as its maintainer")

# Folders made by the install are open to all, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tarvelo tarvelo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TARVELO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${TARVELO_APP_ID}.metainfo.xml.in
        ${PROJECT_BINARY_DIR}/${TARVELO_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${TARVELO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # What Debian asks of every package: the copyright in its machine-readable
    # form, the changelog, a manual page for each program and the upstream
    # README, compressed without a name or a time in them so that the same
    # sources give the same bytes.
    find_program(TARVELO_GZIP gzip REQUIRED)
    set(docs ${PROJECT_BINARY_DIR}/packaging)
    set(compressed)
    foreach(page tarvelo.1 tarvelo-sim.1)
        configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${page} ${docs}/${page} @ONLY)
        list(APPEND compressed ${docs}/${page}.gz)
    endforeach()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${docs}/changelog COPYONLY)
    configure_file(${PROJECT_SOURCE_DIR}/README.md ${docs}/README.md COPYONLY)
    list(APPEND compressed ${docs}/changelog.gz ${docs}/README.md.gz)
    foreach(file IN LISTS compressed)
        string(REGEX REPLACE "\\.gz$" "" plain ${file})
        add_custom_command(OUTPUT ${file}
            COMMAND ${TARVELO_GZIP} -9nkf ${plain}
            DEPENDS ${plain}
            VERBATIM)
    endforeach()
    add_custom_target(tarvelo_package_docs ALL DEPENDS ${compressed})

    set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tarvelo)
    install(FILES ${docs}/tarvelo.1.gz ${docs}/tarvelo-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${docs}/changelog.gz
        ${docs}/README.md.gz DESTINATION ${docdir})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tarvelo)
endif()

set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR Tarvelo)
set(CPACK_PACKAGE_CONTACT ${TARVELO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "control a pan/tilt head with a lamp over a serial line or TCP")
set(CPACK_PACKAGE_DESCRIPTION [[
From one window in Simplified Chinese the operator connects to the head over a
serial line (9600 8N1) or TCP port 4196, drives it with eight direction
buttons, sets and calls presets, calls tracks, switches the lamp, starts
cruise, sends the head to typed angles and watches every frame in a log.
A 99-row schedule switches the head on and off at set times.
Also contains tarvelo-sim, a simulated head to train and test with.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${TARVELO_PACKAGE_PREFIX})
if(NOT CPACK_GENERATOR)
    if(UNIX AND NOT APPLE)
        set(CPACK_GENERATOR DEB)
    else()
        set(CPACK_GENERATOR ZIP)
    endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
if(TARVELO_WEB_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVELO_WEB_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The texts are Chinese, and a bare system has no font that shows them: the
# package needs one of the two its font lists name. shlibdeps adds the
# libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-zenhei")
# Joysticks are read through SDL2, which the program loads only to read them
# (shlibdeps does not see it): without it the program runs without joysticks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The folders' modes, whatever the builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/foldermodes.cmake)
include(CPack)

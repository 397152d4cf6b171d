# The program as a desktop program: the binaries, the launcher, its icon in
# the hicolor theme and the AppStream metainfo, installed by `cmake --install`
# and packed by CPack as a Debian package:
#   cmake --build build --target package    ->  build/tarvelo_<version>_amd64.deb
# The package's version is the project's.
include(GNUInstallDirs)

set(TARVELO_APP_ID com.tarvelo.Tarvelo)
set(TARVELO_WEB_URL "https://tarvelo.example" CACHE STRING
    "The project's web address: the package's homepage; the metainfo shows <address>/docs/main-window.png")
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
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVELO_WEB_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The texts are Chinese; a bare desktop may have no font that shows them.
# Joysticks are read through SDL2, which the program loads only to read them
# (shlibdeps does not see it): without it the program runs without joysticks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

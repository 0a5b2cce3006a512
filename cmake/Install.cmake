# Install layout and the Debian package of velmora-desktop.
# `cmake --install build [--prefix P]` honours CMAKE_INSTALL_PREFIX and DESTDIR;
# `cpack -G DEB` in the build directory builds velmora-desktop_<version>_<arch>.deb.
include(GNUInstallDirs)

set(VELMORA_PACKAGE_NAME "velmora-desktop")
set(VELMORA_APP_ID "com.velmora.desktop")
get_filename_component(_velmora_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

install(TARGETS velmora-desktop RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${_velmora_root}/packaging/${VELMORA_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# The session bus starts the app for the launcher's actions (DBusActivatable in the desktop entry).
# Written at install time: the executable's path depends on the prefix given then.
install(CODE "
  set(_service \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services/${VELMORA_APP_ID}.service\")
  message(STATUS \"Installing: \${_service}\")
  file(WRITE \"\${_service}\" \"[D-BUS Service]\\nName=${VELMORA_APP_ID}\\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${VELMORA_PACKAGE_NAME}\\n\")
")
install(FILES "${_velmora_root}/packaging/${VELMORA_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The desktop entry names the icon by the application id; desktop notifications name it by
# the executable's file name. Both names are installed so each finds the product's icon.
set(_velmora_hicolor "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
set(_velmora_icon_sizes "32x32" "128x128" "256x256")
set(_velmora_icon_files "32x32.png" "128x128.png" "128x128@2x.png")
foreach(_size _file IN ZIP_LISTS _velmora_icon_sizes _velmora_icon_files)
  foreach(_name IN ITEMS "${VELMORA_APP_ID}" "${VELMORA_PACKAGE_NAME}")
    install(FILES "${_velmora_root}/icons/${_file}"
            DESTINATION "${_velmora_hicolor}/${_size}/apps" RENAME "${_name}.png")
  endforeach()
endforeach()
foreach(_name IN ITEMS "${VELMORA_APP_ID}" "${VELMORA_PACKAGE_NAME}")
  install(FILES "${_velmora_root}/icons/icon.svg"
          DESTINATION "${_velmora_hicolor}/scalable/apps" RENAME "${_name}.svg")
endforeach()

# The manual page and Debian's changelog, compressed as Debian's policy asks (-n: no name or
# time inside, so each build gives the same bytes), and the copyright file.
find_program(VELMORA_GZIP gzip REQUIRED)
set(_velmora_docs "${CMAKE_BINARY_DIR}/packaging")
foreach(_doc IN ITEMS "${VELMORA_PACKAGE_NAME}.1" "changelog")
  add_custom_command(OUTPUT "${_velmora_docs}/${_doc}.gz"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${_velmora_docs}"
                     COMMAND sh -c "'${VELMORA_GZIP}' -9nc '${_velmora_root}/packaging/${_doc}' > '${_velmora_docs}/${_doc}.gz'"
                     DEPENDS "${_velmora_root}/packaging/${_doc}" VERBATIM)
endforeach()
add_custom_target(velmora_docs ALL DEPENDS "${_velmora_docs}/${VELMORA_PACKAGE_NAME}.1.gz" "${_velmora_docs}/changelog.gz")
install(FILES "${_velmora_docs}/${VELMORA_PACKAGE_NAME}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_velmora_docs}/changelog.gz" "${_velmora_root}/packaging/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${VELMORA_PACKAGE_NAME}")

# Debian package. Depends lists the runtime libraries by name so the package states what it
# needs even where dpkg-shlibdeps is missing; shlibdeps adds the exact versions it finds.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${VELMORA_PACKAGE_NAME}")
if(NOT PROJECT_VERSION)
  message(FATAL_ERROR "project() must give the VERSION that the package carries")
endif()
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "VELMORA")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VELMORA desktop application")
# The extended description's lines stay within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop client for the public-safety network: incidents, map, alerts,\ndispatch and responders.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VELMORA developers <packaging@velmora.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The web process runs in the engine's sandbox, which the engine builds with bubblewrap and
# xdg-dbus-proxy; the launcher's action runs `gapplication` (libglib2.0-bin).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgtk-3-0 (>= 3.24), libwebkit2gtk-4.1-0 (>= 2.40), libsecret-1-0, libbrotli1, bubblewrap, xdg-dbus-proxy, libglib2.0-bin")
# Signing in needs a Secret Service provider on the session bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
include(CPack)

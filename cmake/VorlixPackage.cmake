# The Debian package (scripts/package): what `cmake --install` installs, under
# /usr. dpkg-shlibdeps finds the libraries the programs link; the QML modules
# the app imports from Qt and the programs it runs are named here, since no
# binary links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlix-desktop)
set(CPACK_PACKAGE_VENDOR Quindarvel)
set(VORLIX_PACKAGE_MAINTAINER "Vorlix Desktop maintainers <desktop@vorlix.com>" CACHE STRING
  "The Debian package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${VORLIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Supervise and drive AI coding agents running in tmux")
# The extended description in lines a terminal shows whole (under 80 characters).
set(CPACK_PACKAGE_DESCRIPTION
  "A tray item and a main window that supervise the local Vorlix agent daemon,
show and drive the agents' tmux panes live, organise agents into teams and link
this computer with the user's account, phone and other computers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "tmux, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtquick-dialogs, qml6-module-qtquick-shapes, qml6-module-qtwebengine, qml6-module-qtwebchannel, qml6-module-qt5compat-graphicaleffects, qml6-module-qt-labs-platform, qml6-module-qt-labs-folderlistmodel")
# Chinese, Japanese and Korean text: no font the desktop is sure to have draws it.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-wqy-microhei")
# eu-stack for hang records; the file manager and the notifications server are the desktop's.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "elfutils")
include(CPack)

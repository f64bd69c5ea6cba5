# The Debian package: `cpack -G DEB` in a build folder makes wildblaze_VERSION_ARCH.deb.
set(WILDBLAZE_MAINTAINER "The Wildblaze developers <wildblaze@example.org>" CACHE STRING
  "Who answers for the package")

set(CPACK_PACKAGE_NAME wildblaze)
set(CPACK_PACKAGE_VENDOR "The Wildblaze developers")
set(CPACK_PACKAGE_CONTACT "${WILDBLAZE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wildfire-fighting game in the manner of the DOS games")
set(CPACK_PACKAGE_DESCRIPTION
  "A wildfire-fighting game in the manner of the DOS games of the early 1990s, where the
640 x 350, 16-colour screen is the world the fire burns through. The fire spreads pixel by
pixel under the wind and the humidity; you fight it with four ground crews, who cut fire
lines and follow roads, and two air tankers, which lay lines of retardant.")
set(CPACK_GENERATOR DEB)
# The game looks for its data where it was configured to be installed, so the package puts
# everything under the same prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WILDBLAZE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The Debian package, made by `cpack -G DEB` from the same install as `cmake --install`:
# vantrel_<version>_amd64.deb, with its dependencies worked out from the binaries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvo engineering")
set(CPACK_PACKAGE_CONTACT "Zelvo engineering <packages@zelvo-engineering.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zelvo-engineering.com/)
# Not linked, so not found by dpkg-shlibdeps: the JACK library is loaded when JACK is chosen, and
# the menu's "User guide" opens the PDF with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS jackd2)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar amplifier-model player")
# The extended description under the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vantrel plays a guitar live through neural amplifier models: the signal of an
audio interface's input runs through input level, a noise gate, a model
loaded from a .nam file (WaveNet, LSTM, ConvNet, linear and composite
models), a bass, middle and treble equaliser, a cabinet impulse response and
output level, and is played back with low latency through ALSA or JACK.

Presets with A/B states, model and cabinet libraries browsed from the
user's folders, and vantrel-render, which re-amps a recorded DI track
through the same chain.")
include(CPack)

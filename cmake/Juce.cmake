# vantrel_juce: the JUCE modules the product uses, compiled once as a static library.
# The product's JUCE flags are PUBLIC so every target that links it sees the same configuration.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE ships without its bundled codecs and image libraries: use the system ones.
pkg_check_modules(VANTREL_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl freetype2 fontconfig alsa)

add_library(vantrel_juce STATIC)
target_link_libraries(vantrel_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::VANTREL_JUCE_SYSTEM_LIBS)

target_compile_definitions(vantrel_juce PUBLIC
  JUCE_STANDALONE_APPLICATION=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_DARK_SPLASH_SCREEN=1
  JUCE_REPORT_APP_USAGE=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_JACK_CLIENT_NAME="Vantrel"
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_APPLICATION_NAME_STRING="Vantrel"
  JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

# Users see the module headers and the modules' own definitions (JUCE_MODULE_AVAILABLE_…).
target_include_directories(vantrel_juce INTERFACE
  $<TARGET_PROPERTY:vantrel_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(vantrel_juce INTERFACE
  $<TARGET_PROPERTY:vantrel_juce,COMPILE_DEFINITIONS>)

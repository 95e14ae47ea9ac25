# vantrel_juce: the JUCE modules the product uses, compiled once as a static library, for the
# program and the plug-ins alike. The product's JUCE flags are PUBLIC so every target that links
# it sees the same configuration. None of these modules reads JUCE_STANDALONE_APPLICATION: only
# the plug-in wrappers do (plugin/), which set it themselves.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE ships without its bundled codecs and image libraries: use the system ones.
pkg_check_modules(VANTREL_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl freetype2 fontconfig alsa)

set(VANTREL_JUCE_DEFINITIONS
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

# vantrel_add_juce_library(NAME MODULES modules... [DEFINITIONS extra flags...]): the given JUCE
# modules and the ones they need, compiled into one static library with the product's flags and
# the extra ones.
function(vantrel_add_juce_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;DEFINITIONS")
  add_library(${name} STATIC)
  list(TRANSFORM arg_MODULES PREPEND juce::)
  target_link_libraries(${name}
    PRIVATE ${arg_MODULES}
    PUBLIC juce::juce_recommended_config_flags PkgConfig::VANTREL_JUCE_SYSTEM_LIBS)
  target_compile_definitions(${name} PUBLIC ${VANTREL_JUCE_DEFINITIONS} ${arg_DEFINITIONS})
  # Users see the module headers and the modules' own definitions (JUCE_MODULE_AVAILABLE_…).
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

vantrel_add_juce_library(vantrel_juce MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
  juce_dsp)

# vantrel_add_library(NAME SOURCES... [LINKS libraries...]): one static library of the product,
# with the project root as its include path and the warnings every subsystem builds with.
function(vantrel_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
endfunction()

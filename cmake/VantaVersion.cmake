# Embeds a version number into an executable or library so that GetFileVersionStr can read it
# back from the file: a NUL-terminated text "major.minor.release.build" in the ELF section
# ".vanta_version". VERSION defaults to the project's version.
function(vanta_embed_version target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.c)
  file(CONFIGURE OUTPUT ${out} CONTENT
"__attribute__((used, section(\".vanta_version\"))) static const char vanta_version[] = \"${ARG_VERSION}\";\n")
  target_sources(${target} PRIVATE ${out})
endfunction()

# Warnings on for every target of our own; the build is kept clean of them. VANTA_WERROR makes
# them errors (scripts/test.sh turns it on, so a new warning fails the run).
option(VANTA_WERROR "Treat compiler warnings as errors" OFF)

function(vanta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(VANTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Warnings on for every target of our own; the build is kept clean of them.
function(vanta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
endfunction()

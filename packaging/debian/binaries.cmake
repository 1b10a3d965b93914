# Runs inside cpack, on the staged tree before it is packed: drops the compiler's .comment
# section from the (already stripped) programs and libraries, as Debian's own tools do, and
# adds the shared libraries they link to the package's Depends, as dpkg-shlibdeps finds them.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${stage}/usr/*")
set(objects)
foreach(file IN LISTS staged)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    list(APPEND objects "${file}")
  endif()
endforeach()
if(NOT objects)
  message(FATAL_ERROR "no ELF file under ${stage}/usr")
endif()
foreach(object IN LISTS objects)
  execute_process(COMMAND objcopy --remove-section=.comment "${object}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# dpkg-shlibdeps wants a debian/control beside it, and resolves $ORIGIN (our RUNPATH) only
# inside a tree that holds DEBIAN. Neither belongs in the package: both go again below.
file(WRITE "${stage}/debian/control" "")
file(MAKE_DIRECTORY "${stage}/DEBIAN")
execute_process(COMMAND dpkg-shlibdeps -O ${objects}
                WORKING_DIRECTORY "${stage}"
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${stage}/debian" "${stage}/DEBIAN")
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${result}):\n${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")

# Builds data.db from the SQL files: cmake -DSQLITE3=... -DOUT=... -DSQL_FILES="a;b" -P build_db.cmake
# The database is made under a temporary name and renamed at the end, so a failed build never
# leaves a half-filled data.db behind that a later build would take as up to date.
set(tmp "${OUT}.tmp")
file(REMOVE "${tmp}")
set(all "BEGIN;\n")
foreach(f IN LISTS SQL_FILES)
  file(READ "${f}" text)
  string(APPEND all "${text}\n")
endforeach()
string(APPEND all "COMMIT;\n")
file(WRITE "${tmp}.sql" "${all}")
execute_process(COMMAND "${SQLITE3}" -bail "${tmp}"
                INPUT_FILE "${tmp}.sql"
                RESULT_VARIABLE rc
                ERROR_VARIABLE err)
file(REMOVE "${tmp}.sql")
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "data.db: sqlite3 failed (${rc}): ${err}")
endif()
file(RENAME "${tmp}" "${OUT}")

# The layer check over a copy of the engine's sources: the copy as it is
# passes, and each include added below either passes or is refused with
# the line that names it.
#
#   cmake -DSOURCE_DIR=<source> -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch> -P check_layers_test.cmake
foreach(v SOURCE_DIR CHECK WORK_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "check_layers_test: ${v} is not set")
  endif()
endforeach()

set(copy ${WORK_DIR}/source)
file(REMOVE_RECURSE ${copy})
file(COPY ${SOURCE_DIR}/ DESTINATION ${copy} FILES_MATCHING PATTERN "*.h" PATTERN "*.cc" PATTERN "layers.txt")

# Runs the check over the copy; result and output in the caller's variables.
function(run_check result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -P ${CHECK}
                  RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(${result} ${r} PARENT_SCOPE)
  set(${output} "${o}${e}" PARENT_SCOPE)
endfunction()

run_check(r out)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the sources as they are fail the check:\n${out}")
endif()

# file | include added to it | expected: "pass", or a text the refusal holds
set(cases
  "OBJECTS/xstring.h|INDEX/text_db.h|OBJECTS/xstring.h includes INDEX/text_db.h: layer 1 (foundation) may not include layer 2 (store)"
  "IO/file.cc|IO/vlr_file.h|IO/file.cc includes IO/vlr_file.h: layer 1 (foundation) may not include layer 2 (store)"
  "IO/vlr_file.cc|IO/file.h|pass"
  "INDEX/text_db.cc|INDEX/indexer.h|INDEX/text_db.cc includes INDEX/indexer.h: layer 2 (store) may not include layer 4 (indexer)"
  "IMPORT/import_file.cc|SEARCH/searcher.h|IMPORT/import_file.cc includes SEARCH/searcher.h: layer 3 (import) may not include layer 5 (search)"
  "SEARCH/word_buf.cc|SEARCH/searcher.h|SEARCH/word_buf.cc includes SEARCH/searcher.h: layer 3 (import) may not include layer 5 (search)"
  "SEARCH/searcher.cc|API/user_options.h|SEARCH/searcher.cc includes API/user_options.h: layer 5 (search) may not include layer 6 (interfaces)"
  "SEARCH/searcher.cc|API/lxh_api.h|pass"
  "API/lxh_api.h|OBJECTS/xstring.h|API/lxh_api.h includes OBJECTS/xstring.h: a public header includes only public headers"
  "INDEX/text_db.cc|IMPORT/alphabet.h|pass"
  "INDEX/text_db.cc|IMPORT/word_reader.h|INDEX/text_db.cc includes IMPORT/word_reader.h: layer 2 (store) may not include layer 3 (import)"
  "API/c_interface.cc|INDEX/indexer.h|pass"
)
set(failures "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 header)
  list(GET parts 2 expected)
  file(READ ${copy}/${file} original)
  file(APPEND ${copy}/${file} "#include \"${header}\"\n")
  run_check(r out)
  file(WRITE ${copy}/${file} "${original}")
  if(expected STREQUAL "pass")
    if(NOT r EQUAL 0)
      string(APPEND failures "\n${file} + ${header}: refused, expected to pass:\n${out}")
    endif()
  elseif(r EQUAL 0)
    string(APPEND failures "\n${file} + ${header}: passed, expected: ${expected}")
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n${file} + ${header}: refused without \"${expected}\":\n${out}")
    endif()
  endif()
endforeach()

# A folder the table does not name is refused as well.
file(WRITE ${copy}/NEWFOLDER/thing.h "#pragma once\n")
run_check(r out)
file(REMOVE_RECURSE ${copy}/NEWFOLDER)
string(FIND "${out}" "NEWFOLDER/thing.h: its folder has no layer in layers.txt" at)
if(r EQUAL 0 OR at EQUAL -1)
  string(APPEND failures "\na file in a folder without a layer was not refused:\n${out}")
endif()

file(REMOVE_RECURSE ${copy})
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "layer check:${failures}")
endif()
list(LENGTH cases n)
message(STATUS "layer check: the sources pass; ${n} added includes and a new folder judged as expected")

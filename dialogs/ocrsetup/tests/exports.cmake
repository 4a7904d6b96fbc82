# The library shows the loader one name only: every defined dynamic symbol
# other than do_textconfigC fails the test.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${LIB}")
endif()
string(REGEX REPLACE "[^\n]* (_init|_fini)\n" "" others "${symbols}")
string(REGEX REPLACE "[^\n]* do_textconfigC\n" "" others "${others}")
if(NOT symbols MATCHES " T do_textconfigC\n" OR NOT others STREQUAL "")
  message(FATAL_ERROR "exports beside do_textconfigC:\n${others}")
endif()

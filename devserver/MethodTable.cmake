# Compares the method table of README.md (between the marker comments) with
# what `devserver --list-methods` prints, so that the README follows the
# registered rows. With -DUPDATE=ON it rewrites that section instead.
#   cmake -DDEVSERVER=path/to/devserver -DREADME=devserver/README.md [-DUPDATE=ON] -P MethodTable.cmake

set(begin_marker "<!-- methods: begin (devserver --list-methods) -->\n")
set(end_marker "<!-- methods: end -->")

execute_process(COMMAND "${DEVSERVER}" --list-methods OUTPUT_VARIABLE generated RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "devserver --list-methods failed: ${rc}")
endif()

file(READ "${README}" readme)
string(FIND "${readme}" "${begin_marker}" begin_at)
string(FIND "${readme}" "${end_marker}" end_at)
if(begin_at LESS 0 OR end_at LESS begin_at)
  message(FATAL_ERROR "${README}: the method table markers are missing")
endif()
string(LENGTH "${begin_marker}" begin_len)
math(EXPR body_at "${begin_at} + ${begin_len}")
math(EXPR body_len "${end_at} - ${body_at}")
string(SUBSTRING "${readme}" ${body_at} ${body_len} current)

if(current STREQUAL generated)
  return()
endif()
if(UPDATE)
  string(SUBSTRING "${readme}" 0 ${body_at} head)
  string(SUBSTRING "${readme}" ${end_at} -1 tail)
  file(WRITE "${README}" "${head}${generated}${tail}")
  message(STATUS "${README}: method table rewritten")
else()
  message(FATAL_ERROR "${README}: the method table differs from devserver --list-methods; "
                      "rewrite it with: cmake --build <build> --target devserver_readme")
endif()

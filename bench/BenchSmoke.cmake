# Runs a bench (BENCH) once at its smoke size (VD_BENCH_SMOKE in the environment) and fails when it
# does not end well, reports an error of a benchmark, prints no figures, or prints a figure that
# is not a finite number. How long it takes is never checked.
execute_process(COMMAND ${BENCH} --benchmark_min_time=0.001 --benchmark_color=false
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BENCH} ended with ${rc}:\n${err}")
endif()
if(out MATCHES "ERROR OCCURRED")
  message(FATAL_ERROR "a benchmark of ${BENCH} reported an error")
endif()
# A result line: the benchmark's name, then its times with their units.
if(NOT out MATCHES "\n[A-Za-z_][^ \n]* +[0-9.e+-]+ [mun]?s ")
  message(FATAL_ERROR "${BENCH} printed no figures:\n${err}")
endif()
# The spread of repeated runs (stddev, cv) of a figure that never changes is 0/0: those lines
# are left out; a figure itself, or its mean, that is not finite fails.
string(REGEX REPLACE "\n[^\n]*_(stddev|cv) [^\n]*" "" figures "${out}")
string(TOLOWER "${figures}" lower)
if(lower MATCHES "[ =(](-?nan|-?inf)[^a-z]")
  message(FATAL_ERROR "${BENCH} printed a figure that is not a finite number")
endif()

# Runs one case of the hand-off control (-DPROGRAM, -DCASE) twice. With the hand-offs modelled, the planted
# race must be reported and the handed-over value must not; without them (TM_TSAN_HANDOFFS=off) the
# handed-over value must be reported too.
string(SUBSTRING "${CASE}" 0 1 First)
string(TOUPPER "${First}" First)
string(SUBSTRING "${CASE}" 1 -1 Rest)
set(Name "${First}${Rest}")

function(run_case Mode Output)
  set(ENV{TM_TSAN_HANDOFFS} "${Mode}")
  execute_process(COMMAND "${PROGRAM}" "${CASE}" RESULT_VARIABLE Rc OUTPUT_VARIABLE Out ERROR_VARIABLE Err
                  TIMEOUT 120)
  message("--- ${CASE}, hand-offs ${Mode}: exit ${Rc}\n${Out}${Err}")
  set(${Output} "${Err}" PARENT_SCOPE)
endfunction()

run_case(on Err)
if(NOT Err MATCHES "WARNING: ThreadSanitizer: data race")
  message(FATAL_ERROR "${CASE}: the planted race was not reported")
endif()
if(NOT Err MATCHES "Planted${Name}")
  message(FATAL_ERROR "${CASE}: the report does not name Planted${Name}")
endif()
if(Err MATCHES "Guarded${Name}")
  message(FATAL_ERROR "${CASE}: the value handed over through the modelled hand-off was reported")
endif()

run_case(off Err)
if(NOT Err MATCHES "Guarded${Name}")
  message(FATAL_ERROR "${CASE}: without the model the handed-over value should be reported")
endif()

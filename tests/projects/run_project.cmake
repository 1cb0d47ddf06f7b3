# Runs the engine on one end-to-end case and compares what it prints and its
# exit status with the files beside the case:
#   args          extra arguments, one per line (optional)
#   stdout.txt    expected standard output (optional: not compared if absent)
#   stderr.txt    expected standard error (optional: not compared if absent)
#   exit_code.txt expected exit status (default 0)
# The engine runs with the case directory as its project path.
#
#   cmake -DORVIK=<engine> -DCASE_DIR=<dir> -P run_project.cmake

set(args --path ${CASE_DIR})
if(EXISTS ${CASE_DIR}/args)
	file(STRINGS ${CASE_DIR}/args extra_args)
	list(APPEND args ${extra_args})
endif()

execute_process(COMMAND ${ORVIK} ${args}
	WORKING_DIRECTORY ${CASE_DIR}
	OUTPUT_VARIABLE actual_stdout
	ERROR_VARIABLE actual_stderr
	RESULT_VARIABLE actual_exit_code
	TIMEOUT 60)

set(failed FALSE)
set(expected_exit_code 0)
if(EXISTS ${CASE_DIR}/exit_code.txt)
	file(STRINGS ${CASE_DIR}/exit_code.txt expected_exit_code LIMIT_COUNT 1)
endif()
if(NOT actual_exit_code STREQUAL expected_exit_code)
	message(SEND_ERROR "exit status ${actual_exit_code}, expected ${expected_exit_code}")
	set(failed TRUE)
endif()
foreach(stream stdout stderr)
	if(EXISTS ${CASE_DIR}/${stream}.txt)
		file(READ ${CASE_DIR}/${stream}.txt expected)
		if(NOT actual_${stream} STREQUAL expected)
			message(SEND_ERROR "${stream} differs; expected:\n${expected}\nactual:\n${actual_${stream}}")
			set(failed TRUE)
		endif()
	endif()
endforeach()
if(failed)
	message(FATAL_ERROR "case ${CASE_DIR} failed")
endif()

# Writes an include file for help2man with one section per mode of PROGRAM, holding the text of
# "PROGRAM MODE --help" as it stands (no-fill, so its columns stay).
set(sections "")
foreach(mode IN LISTS MODES)
    execute_process(COMMAND "${PROGRAM}" ${mode} --help OUTPUT_VARIABLE help
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${mode} --help ended with ${status}")
    endif()
    # roff: a backslash is doubled, a dash is a minus, a line may not begin with '.' or '''.
    string(REPLACE "\\" "\\\\" help "${help}")
    string(REPLACE "-" "\\-" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(TOUPPER "${mode}" title)
    string(APPEND sections "[${title} MODE]\n.nf\n${help}.fi\n\n")
endforeach()
file(WRITE "${OUTPUT}" "${sections}")

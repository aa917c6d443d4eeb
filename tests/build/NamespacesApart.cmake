# Fails when a binary defines a class of one of the programs, or of the platform layer they
# share, outside its namespace.
# Two programs' classes of the same name in one namespace would silently share one definition
# (their inline functions, their default values): the linker keeps whichever it meets first.
#
#   cmake -DSOURCE_DIR=<repo> -DNM=<nm> -DBINARIES_FILE=<file listing one binary a line> -P NamespacesApart.cmake

cmake_policy(VERSION 3.20)

function(declared_classes out)
    set(names "")
    foreach(folder IN LISTS ARGN)
        file(GLOB_RECURSE headers "${SOURCE_DIR}/${folder}/*.h")
        foreach(header IN LISTS headers)
            file(STRINGS "${header}" lines REGEX "^(class|struct) [A-Za-z_][A-Za-z0-9_]*( final)? *[:{]")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE "^(class|struct) ([A-Za-z_][A-Za-z0-9_]*).*" "\\2" name "${line}")
                list(APPEND names "${name}")
            endforeach()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

declared_classes(program_classes console flasher tools/ecusim tools/messages platform)
if(NOT program_classes)
    message(FATAL_ERROR "no program classes found under ${SOURCE_DIR}")
endif()

file(STRINGS "${BINARIES_FILE}" binaries)
set(failures "")
foreach(binary IN LISTS binaries)
    execute_process(COMMAND "${NM}" -C --defined-only "${binary}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} ${binary}: ${errors}")
    endif()
    # A symbol at global scope: "<address> <type> Name::..." or "... for Name" (vtables, typeinfo).
    string(REGEX MATCHALL "\n[0-9a-f]+ [A-Za-z] [A-Za-z_][A-Za-z0-9_]*(<|::)" members "\n${symbols}")
    string(REGEX MATCHALL " for [A-Za-z_][A-Za-z0-9_]*\n" tables "${symbols}")
    set(global "")
    foreach(entry IN LISTS members tables)
        string(REGEX REPLACE ".* ([A-Za-z_][A-Za-z0-9_]*)[<:\n].*" "\\1" name "${entry}")
        string(REGEX REPLACE "^.* for ([A-Za-z_][A-Za-z0-9_]*)\n$" "\\1" name "${name}")
        list(APPEND global "${name}")
    endforeach()
    list(REMOVE_DUPLICATES global)
    set(outside "")
    foreach(name IN LISTS global)
        if(name IN_LIST program_classes)
            list(APPEND outside "${name}")
        endif()
    endforeach()
    if(outside)
        list(JOIN outside ", " names)
        string(APPEND failures "${binary}: outside its namespace: ${names}\n")
    endif()
endforeach()

list(LENGTH binaries count)
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} binaries: every class of ours stands in its namespace")

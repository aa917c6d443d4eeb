# The layer check itself: on a small tree with an include up the layers, a Qt header in a
# Qt-free library (one with sources, one of headers only), Qt brought into one through our own
# headers (directly and a header further) and an include across to the other program, it must
# fail and name each.
#
#   cmake -DWORK=<empty folder> -DCHECK=<LayersKept.cmake> -P LayersKeptCatches.cmake

cmake_policy(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/platform/Base.h" "#pragma once\n")
file(WRITE "${WORK}/platform/Base.cpp" "#include \"platform/Base.h\"\n")
file(WRITE "${WORK}/console/upper/Upper.h" "#pragma once\n#include \"console/lower/Lower.h\"\n")
file(WRITE "${WORK}/console/upper/Upper.cpp"
     "#include \"console/upper/Upper.h\"\n#include <QWidget>\n#include \"platform/qt/Wrap.h\"\n")
file(WRITE "${WORK}/console/lower/Lower.h" "#pragma once\n#include \"platform/Base.h\"\n")
file(WRITE "${WORK}/console/lower/Lower.cpp"
     "#include \"console/lower/Lower.h\"\n#include \"console/upper/Upper.h\"\n"
     "#include <QString>\n#include \"flasher/Image.h\"\n")
file(WRITE "${WORK}/console/lower/Plain.cpp"
     "#include \"platform/qt/Wrap.h\"\n#include \"platform/qt/Outer.h\"\n")
file(WRITE "${WORK}/platform/qt/Wrap.h" "#pragma once\n#include <QString>\n")
file(WRITE "${WORK}/platform/qt/Outer.h" "#pragma once\n#include \"platform/qt/Wrap.h\"\n")
file(WRITE "${WORK}/platform/qt/Wrap.cpp" "#include \"platform/qt/Wrap.h\"\n")
file(WRITE "${WORK}/flasher/Image.h" "#pragma once\n")
file(WRITE "${WORK}/platform/inline/Inline.h" "#pragma once\n#include <QString>\n")
file(WRITE "${WORK}/flasher/Image.cpp" "#include \"flasher/Image.h\"\n")
file(WRITE "${WORK}/table.txt"
     "base|platform|${WORK}/platform|Base.cpp\n"
     "lower|domain|${WORK}/console/lower|Lower.cpp,Plain.cpp\n"
     "wrap|platform_qt|${WORK}/platform/qt|Wrap.cpp\n"
     "upper|window|${WORK}/console/upper|Upper.cpp\n"
     "image|domain|${WORK}/flasher|Image.cpp\n"
     "inline|platform|${WORK}/platform/inline|Inline.h\n"
     "stray||${WORK}/flasher|Image.cpp\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK} -DTABLE=${WORK}/table.txt
                        -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
set(missing "")
foreach(expected
        "console/lower/Lower.cpp: up from lower (domain) to upper (window): #include \"console/upper/Upper.h\""
        "console/lower/Lower.cpp: Qt in the Qt-free library lower (domain): #include <QString>"
        "console/lower/Lower.cpp: across to another program (lower): #include \"flasher/Image.h\""
        "platform/inline/Inline.h: Qt in the Qt-free library inline (platform): #include <QString>"
        "console/lower/Plain.cpp: Qt through platform/qt/Wrap.h in the Qt-free library lower (domain): #include \"platform/qt/Wrap.h\""
        "console/lower/Plain.cpp: Qt through platform/qt/Outer.h in the Qt-free library lower (domain): #include \"platform/qt/Outer.h\""
        "library stray has no layer")
    string(FIND "${said}" "${expected}" at)
    if(at LESS 0)
        string(APPEND missing "  ${expected}\n")
    endif()
endforeach()
# What is allowed is not named: a window's Qt, an include down the layers.
foreach(allowed "Upper.cpp: Qt" "Upper.h: up" "Lower.h:" "Outer.h:")
    string(FIND "${said}" "${allowed}" at)
    if(NOT at LESS 0)
        string(APPEND missing "  not: ${allowed}\n")
    endif()
endforeach()
if(result EQUAL 0 OR missing)
    message(FATAL_ERROR "the layer check said (status ${result}):\n${out}${err}\nexpected:\n${missing}")
endif()
message(STATUS "the layer check names every planted fault")

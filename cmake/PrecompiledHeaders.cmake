# One precompiled header per kind of test program or library, made once and reused by every
# target of that kind. GCC takes a precompiled header only where the flags that shape it are the
# same, so each kind is a level of Qt reached (none, Core, Gui, Widgets: their definitions and
# -fPIC differ); CMake passes -Winvalid-pch, so with -Werror a header that does not fit stops the
# build instead of being parsed again in silence.
#
# Only where nothing is optimised by default: from a precompiled header, GCC 12 no longer keeps
# libstdc++'s inlined string copies out of -Warray-bounds and -Wstringop-overflow at -O2, whose
# false findings -Werror would turn into a broken build.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(pch_default ON)
else()
    set(pch_default OFF)
endif()
option(DRAVINA_TEST_PCH "Give the test programs shared precompiled headers" ${pch_default})
option(DRAVINA_LIBRARY_PCH "Give the programs' libraries shared precompiled headers" ${pch_default})

set(DRAVINA_PCH_STANDARD
    <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <regex> <set> <sstream> <string> <thread>
    <utility> <vector> <fcntl.h> <sys/stat.h> <sys/wait.h> <unistd.h>
    <gtest/gtest.h> <gmock/gmock.h>)
set(DRAVINA_PCH_LIBRARY
    <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view> <utility>
    <vector>)
set(DRAVINA_PCH_QT_CORE
    <QByteArray> <QCoreApplication> <QJsonArray> <QJsonDocument> <QJsonObject> <QObject>
    <QPointer> <QString> <QThread> <QTimer>)
set(DRAVINA_PCH_QT_GUI <QColor> <QFont> <QGuiApplication> <QIcon> <QImage> <QWindow>)
set(DRAVINA_PCH_QT_WIDGETS
    <QAction> <QApplication> <QDialog> <QLabel> <QLineEdit> <QMainWindow> <QPushButton>
    <QTabWidget> <QToolButton> <QWidget>)

# Which of Qt's flags target compiles with: "widgets", "gui" or "core" for the highest of Qt's
# modules it reaches, empty without Qt. A target reaches what it links and what those
# libraries pass on to their users, however deep (what a static library links only for itself,
# $<LINK_ONLY:...>, brings no flags).
function(dravina_reaches_qt target out)
    set(found "")
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen "")
    while(pending)
        list(POP_FRONT pending item)
        if(item MATCHES "^\\$<LINK_ONLY:")
            continue()
        endif()
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" item "${item}")
        if(item IN_LIST seen OR NOT TARGET ${item})
            continue()
        endif()
        list(APPEND seen ${item})
        if(item STREQUAL "Qt6::Widgets")
            set(found widgets)
        elseif(item STREQUAL "Qt6::Gui" AND NOT found STREQUAL "widgets")
            set(found gui)
        elseif(item MATCHES "^Qt6::" AND NOT found)
            set(found core)
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            list(APPEND pending ${aliased})
        endif()
        get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND pending ${interface})
        endif()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The programs that hold the shared headers, one for each kind of flags.
function(dravina_test_pch_holders)
    if(NOT DRAVINA_TEST_PCH)
        return()
    endif()
    add_executable(dravina_pch_tests ${PROJECT_SOURCE_DIR}/cmake/pch/Holder.cpp)
    target_link_libraries(dravina_pch_tests PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(dravina_pch_tests PRIVATE ${DRAVINA_PCH_STANDARD})

    add_executable(dravina_pch_tests_core ${PROJECT_SOURCE_DIR}/cmake/pch/Holder.cpp)
    target_link_libraries(dravina_pch_tests_core PRIVATE GTest::gtest GTest::gmock Qt6::Core)
    target_precompile_headers(dravina_pch_tests_core PRIVATE
        ${DRAVINA_PCH_STANDARD} ${DRAVINA_PCH_QT_CORE})

    add_executable(dravina_pch_tests_gui ${PROJECT_SOURCE_DIR}/cmake/pch/Holder.cpp)
    target_link_libraries(dravina_pch_tests_gui PRIVATE GTest::gtest GTest::gmock Qt6::Gui)
    target_precompile_headers(dravina_pch_tests_gui PRIVATE
        ${DRAVINA_PCH_STANDARD} ${DRAVINA_PCH_QT_CORE} ${DRAVINA_PCH_QT_GUI})

    add_executable(dravina_pch_tests_widgets ${PROJECT_SOURCE_DIR}/cmake/pch/Holder.cpp)
    target_link_libraries(dravina_pch_tests_widgets PRIVATE GTest::gtest GTest::gmock Qt6::Widgets)
    target_precompile_headers(dravina_pch_tests_widgets PRIVATE
        ${DRAVINA_PCH_STANDARD} ${DRAVINA_PCH_QT_CORE} ${DRAVINA_PCH_QT_GUI}
        ${DRAVINA_PCH_QT_WIDGETS})
endfunction()

# Every test program takes the shared header of its kind; call once all of them are defined.
function(dravina_test_pch_reuse)
    if(NOT DRAVINA_TEST_PCH)
        return()
    endif()
    get_property(programs GLOBAL PROPERTY DRAVINA_TEST_PROGRAMS)
    foreach(program IN LISTS programs)
        dravina_reaches_qt(${program} qt)
        if(qt)
            target_precompile_headers(${program} REUSE_FROM dravina_pch_tests_${qt})
        else()
            target_precompile_headers(${program} REUSE_FROM dravina_pch_tests)
        endif()
    endforeach()
endfunction()

# The libraries' headers: the standard ones, and Qt's only for the libraries that use Qt (a Qt-free
# library gets no Qt header it did not ask for; the optimised build, without these, still shows
# an include that is missing).
function(dravina_library_pch_holders)
    set(holder ${PROJECT_SOURCE_DIR}/cmake/pch/Library.cpp)
    add_library(dravina_pch_code STATIC ${holder})
    target_precompile_headers(dravina_pch_code PRIVATE ${DRAVINA_PCH_LIBRARY})
    add_library(dravina_pch_code_core STATIC ${holder})
    target_link_libraries(dravina_pch_code_core PRIVATE Qt6::Core)
    target_precompile_headers(dravina_pch_code_core PRIVATE
        ${DRAVINA_PCH_LIBRARY} ${DRAVINA_PCH_QT_CORE})
    add_library(dravina_pch_code_gui STATIC ${holder})
    target_link_libraries(dravina_pch_code_gui PRIVATE Qt6::Gui)
    target_precompile_headers(dravina_pch_code_gui PRIVATE
        ${DRAVINA_PCH_LIBRARY} ${DRAVINA_PCH_QT_CORE} ${DRAVINA_PCH_QT_GUI})
    add_library(dravina_pch_code_widgets STATIC ${holder})
    target_link_libraries(dravina_pch_code_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(dravina_pch_code_widgets PRIVATE
        ${DRAVINA_PCH_LIBRARY} ${DRAVINA_PCH_QT_CORE} ${DRAVINA_PCH_QT_GUI}
        ${DRAVINA_PCH_QT_WIDGETS})
endfunction()

# The static libraries defined in folder and below.
function(dravina_static_libraries folder out)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    set(found "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND found ${target})
        endif()
    endforeach()
    foreach(child IN LISTS children)
        dravina_static_libraries(${child} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library of the programs takes the shared header of its kind; call once all are defined.
function(dravina_library_pch)
    if(NOT DRAVINA_LIBRARY_PCH)
        return()
    endif()
    dravina_library_pch_holders()
    dravina_static_libraries(${PROJECT_SOURCE_DIR} all)
    set(libraries "")
    foreach(library IN LISTS all)
        get_target_property(folder ${library} SOURCE_DIR)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
        if(relative MATCHES "^(console|platform|flasher|tools)(/|$)")
            list(APPEND libraries ${library})
        endif()
    endforeach()
    foreach(library IN LISTS libraries)
        dravina_reaches_qt(${library} qt)
        if(qt)
            target_precompile_headers(${library} REUSE_FROM dravina_pch_code_${qt})
        else()
            target_precompile_headers(${library} REUSE_FROM dravina_pch_code)
        endif()
    endforeach()
endfunction()

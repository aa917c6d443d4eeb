# One precompiled header per kind of test program, made once and reused by every program of
# that kind. GCC takes a precompiled header only where the flags that shape it are the same, so
# the programs that reach Qt (its definitions, -fPIE) and those that do not get one each; CMake
# passes -Winvalid-pch, so with -Werror a header that does not fit stops the build instead of
# being parsed again in silence.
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

set(DRAVINA_PCH_STANDARD
    <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <optional> <regex> <set> <sstream> <string> <thread>
    <utility> <vector> <fcntl.h> <sys/stat.h> <sys/wait.h> <unistd.h>
    <gtest/gtest.h> <gmock/gmock.h>)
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

# One static library per source folder; sources are every .cpp/.h of the folder.
set(VD_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

function(vd_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VD_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(Qt6::Widgets IN_LIST ARG_DEPS)
    vd_precompile(${name} WIDGETS)
  else()
    vd_precompile(${name} CORE)
  endif()
endfunction()

# One GoogleTest executable per test folder; each test is its own CTest case.
function(vd_test name dir)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${VD_WARNINGS})
  target_compile_definitions(${name} PRIVATE VD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vd_test_support GTest::gtest GTest::gmock)
  vd_precompile(${name} TEST)
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(ARG_LABEL STREQUAL "integration")
    add_dependencies(${name} devserver VDclient)
    target_compile_definitions(${name} PRIVATE VD_CLIENT_PATH="$<TARGET_FILE:VDclient>")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "VD_DEVSERVER=$<TARGET_FILE:devserver>"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Precompiled headers. The Qt, standard library and GoogleTest headers that most files include
# are parsed once per kind instead of once per file: three targets own a header each (Qt Core;
# Qt Widgets; Widgets with QtTest and GoogleTest) and every library and test reuses the one of
# its kind. Reuse needs the owner's compiler flags; every target here shares them (-fPIC from
# Qt, the build type, the sanitizers) and a macro the owner defines has the same value in all
# of its users (the owners define only what every user defines). VD_PCH=OFF builds without them,
# which shows a file that leans on them for an include of its own.
option(VD_PCH "Precompile the common Qt, standard library and GoogleTest headers" ON)
set(VD_PCH_CORE_HEADERS
  <algorithm> <cmath> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDir> <QFile> <QHash> <QList> <QMap> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QVariant>)
set(VD_PCH_WIDGETS_HEADERS ${VD_PCH_CORE_HEADERS}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)
set(VD_PCH_TEST_HEADERS ${VD_PCH_WIDGETS_HEADERS} <QTemporaryDir> <QTest> <gtest/gtest.h>)

# The target that owns the header of a kind (CORE, WIDGETS, TEST), linked with what its headers need.
function(vd_pch_owner kind)
  if(NOT VD_PCH)
    return()
  endif()
  set(owner vd_pch_${kind})
  string(TOLOWER "${owner}" owner)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${owner}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The owner of a precompiled header; it holds no code of its own.\n")
  endif()
  add_library(${owner} STATIC ${src})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${owner} PRIVATE ${ARGN})
  target_precompile_headers(${owner} PRIVATE ${VD_PCH_${kind}_HEADERS})
  # A header that records no time stamps is the same file on every build, so that the files
  # compiled with it hit the compiler cache after a clean build too.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${owner} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  set_property(GLOBAL PROPERTY VD_PCH_OWNER_${kind} ${owner})
endfunction()

# Compiles target with the precompiled header of its kind.
function(vd_precompile target kind)
  get_property(owner GLOBAL PROPERTY VD_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

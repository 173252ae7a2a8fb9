# One static library per source folder; sources are every .cpp/.h of the folder.
set(VD_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# Test code runs once per case, and most of its build is the code generation of GoogleTest's and
# Qt's templates: built without optimisation it compiles in less than half the time, while the
# libraries under test keep the build type's flags. The precompiled header of the tests and the
# test support library take the same flag, or the header could not be reused.
set(VD_TEST_COMPILE_OPTIONS -O0)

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
  cmake_parse_arguments(ARG "EACH_CASE_ALONE;DEFER_DISCOVERY" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${VD_WARNINGS} ${VD_TEST_COMPILE_OPTIONS})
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
  if(VD_TEST_SHARDS AND NOT ARG_EACH_CASE_ALONE)
    vd_test_shards(${name} ${ARG_LABEL} "${srcs}")
  elseif(ARG_DEFER_DISCOVERY)
    # Its cases are found once vd_shards_skip names those that run in CTest cases of their own
    # (on Xvfb, in a locale, on a small screen), which would fail as cases of the plain kind.
    set_property(GLOBAL PROPERTY VD_DISCOVER_${name} ${ARG_LABEL})
  else()
    vd_discover(${name} ${ARG_LABEL} "")
  endif()
endfunction()

# Each case of a program its own CTest case, but for those of filter (GoogleTest's patterns).
function(vd_discover name label filter)
  set(only)
  if(filter)
    set(only TEST_FILTER "-${filter}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST ${only}
    PROPERTIES LABELS ${label} ENVIRONMENT "VD_DEVSERVER=$<TARGET_FILE:devserver>"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A program's cases in a few processes instead of one each. Every process starts a test program
# of up to 160 MB, and under the sanitizers its start and its leak check at the end cost about as
# much as a small case: a full run over one process per case spent a fifth of its time there.
# The cases pass in any order in one process, so a shard is as good a check; GoogleTest deals
# them round the shards. About one shard per six source files keeps every core busy to the end.
# The error-boundary cases throw through Qt's frames on purpose and leak what those frames held
# (Qt is built without exceptions), so they run in a case of their own that scripts/test runs with
# the leak checker off.
option(VD_TEST_SHARDS "Run each test program's cases in a few CTest cases instead of one each" OFF)
function(vd_test_shards name label srcs)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  list(LENGTH cpps files)
  math(EXPR shards "(${files} + 5) / 6")
  math(EXPR last "${shards} - 1")
  set_property(GLOBAL PROPERTY VD_SHARDS_${name} ${shards})
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name})
    set_tests_properties(${name}/${i} PROPERTIES LABELS ${label})
  endforeach()
  vd_shards_skip(${name} "")
  if(srcs MATCHES "ErrorBoundaryTest\\.cpp")
    add_test(NAME ErrorBoundaryTest.all COMMAND ${name} --gtest_filter=ErrorBoundaryTest.*:ErrorBoundaryDemoTest.*)
    set_tests_properties(ErrorBoundaryTest.all PROPERTIES LABELS ${label}
      ENVIRONMENT "VD_DEVSERVER=$<TARGET_FILE:devserver>")
  endif()
endfunction()

# The shards of a program leave out the error-boundary cases and the cases of filter (GoogleTest's
# ':'-separated patterns), which run in CTest cases of their own. The filter goes by the
# environment, so that a later call can widen it. Without shards, a program whose discovery was
# deferred has its cases found now, those of filter left out.
function(vd_shards_skip name filter)
  get_property(deferred GLOBAL PROPERTY VD_DISCOVER_${name})
  if(deferred)
    vd_discover(${name} ${deferred} "${filter}")
    return()
  endif()
  get_property(shards GLOBAL PROPERTY VD_SHARDS_${name})
  if(NOT shards)
    return()
  endif()
  set(skip "ErrorBoundaryTest.*:ErrorBoundaryDemoTest.*")
  if(filter)
    string(APPEND skip ":${filter}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    set_tests_properties(${name}/${i} PROPERTIES ENVIRONMENT
      "VD_DEVSERVER=$<TARGET_FILE:devserver>;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i};GTEST_FILTER=-${skip}")
  endforeach()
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
  if(kind STREQUAL "TEST")
    target_compile_options(${owner} PRIVATE ${VD_TEST_COMPILE_OPTIONS})
  endif()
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

# Project-wide compile settings, shared by every library, test and tool.
add_library(kl_config INTERFACE)
target_compile_features(kl_config INTERFACE cxx_std_20)
target_compile_definitions(kl_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS
  BOOST_STACKTRACE_LINK
  BOOST_STACKTRACE_USE_BACKTRACE
  KL_VERSION_STRING="${PROJECT_VERSION}")
target_compile_options(kl_config INTERFACE -Wall -Wextra -Wno-unused-parameter -g1)
if(KL_WERROR)
  target_compile_options(kl_config INTERFACE -Werror)
endif()
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

# The common Qt headers precompiled once, reused by every library (see KL_PCH
# in the top-level CMakeLists.txt for how this meets the compiler cache).
function(kl_use_pch target)
  if(KL_PCH)
    target_precompile_headers(${target} REUSE_FROM kl_pch)
  endif()
endfunction()

# A static library per source folder.
function(kl_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC kl_config)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  kl_use_pch(${name})
endfunction()

# One tiny library owns the precompiled header so that the others reuse it.
set(KL_COMMON_HEADERS
  <QString> <QStringList> <QVariant> <QByteArray> <QList> <QHash> <QMap>
  <QObject> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QLayout>
  <memory> <vector> <functional> <optional> <string> <unordered_map>)
add_library(kl_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(kl_pch PUBLIC kl_config Qt6::Core Qt6::Gui Qt6::Widgets)
if(KL_PCH)
  target_precompile_headers(kl_pch PUBLIC ${KL_COMMON_HEADERS})
  # The compiler cache hashes the preprocessed text; with this option GCC
  # leaves a marker naming the precompiled header there instead of failing.
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kl_config INTERFACE -fpch-preprocess)
  endif()
else()
  # The same headers, parsed by every compile instead of loaded precompiled.
  list(TRANSFORM KL_COMMON_HEADERS PREPEND "#include ")
  list(JOIN KL_COMMON_HEADERS "\n" kl_common_includes)
  file(WRITE ${CMAKE_BINARY_DIR}/kl_common_headers.h "#pragma once\n${kl_common_includes}\n")
  target_compile_options(kl_config INTERFACE -include ${CMAKE_BINARY_DIR}/kl_common_headers.h)
endif()

# Precompiled headers. The Qt, GoogleTest and standard headers nearly every
# file includes take a third of each file's compile time when parsed again
# for every file; here they are parsed once per library, and the tests share
# their support library's copy. Off, each file parses what it includes, as
# it must compile either way.
option(KESTRIX_PCH "Precompile the Qt, GoogleTest and standard headers most files include" ON)
# GCC 12 then reports libstdc++'s own string code as writing out of bounds or overlapping
# wherever strings are joined (its -Warray-bounds looks into the precompiled
# copy as into code of ours). The package's build (scripts/release-build)
# compiles without precompiled headers and keeps these warnings.
if(KESTRIX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
endif()

set(kestrix_pch_core
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QString> <QStringList>
  <QTimer> <QUrl> <algorithm> <functional> <memory> <optional> <string> <vector>)
set(kestrix_pch_gui
  <QAction> <QApplication> <QCheckBox> <QGroupBox> <QLabel> <QLineEdit> <QListView> <QMenu>
  <QPushButton> <QTabWidget> <QWidget>)
set(kestrix_pch_test
  <gtest/gtest.h> <QElapsedTimer> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>)

# kestrix_precompile(TARGET <core|gui|test|guitest>): TARGET precompiles the
# headers of that kind of target.
function(kestrix_precompile target kind)
  if(NOT KESTRIX_PCH)
    return()
  endif()
  set(headers ${kestrix_pch_core})
  if(kind MATCHES "gui")
    list(APPEND headers ${kestrix_pch_gui})
  endif()
  if(kind MATCHES "test")
    list(APPEND headers ${kestrix_pch_test})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kestrix_reuse_precompiled(TARGET FROM): TARGET compiles with FROM's
# precompiled headers; both must be built with the same Qt modules.
function(kestrix_reuse_precompiled target from)
  if(KESTRIX_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

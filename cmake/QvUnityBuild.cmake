# Batched compiles for cold builds without a compiler cache (CI's): each target's sources are
# compiled sixteen to a batch, which parses the shared headers and instantiates the shared
# templates once per batch instead of once per source. A source's batch follows from its
# place in its target's list (or among the window's sources, below), so a source left out
# keeps every other batch as it is.
#
# A batch is one member of its library's archive, which a program links whole. The report
# program ("quovel") links only the members it calls, and so no Qt library: the targets
# whose sources split what it links from what the window links (the Qt-using platform
# sources beside those it calls, one module table per source) compile file by file, and
# the sources only the window links (the GDI devices and their modules, the DWF import)
# batch apart from the rest of their target.
set(QV_UNITY_FILE_BY_FILE_TARGETS qvplatform qvservices)
set(QV_UNITY_WINDOW_SOURCES "^(graphics/gs/(gdi/|WinGDI|ExGsWin32Device)|import/)")

# Sources that share a batch share one translation unit: a helper of the same name in the
# unnamed namespaces of two of them no longer compiles. Such a source is compiled on its
# own (below): the window's dialogs, each with its own "translated" of its own context.
set(QV_UNITY_BATCH_SIZE 16)
set(QV_UNITY_SOLO_SOURCES
  viewer/CFontFolderDlg.cpp
  viewer/CImageOutputDlg.cpp
  viewer/CLayerPropertiesDlg.cpp
  viewer/CMainFrame.cpp
  viewer/CMarkupPropertiesDlg.cpp
  viewer/COutputDoneDlg.cpp
  viewer/CPQDwgCtrlMeasure.cpp
  viewer/CPdfWizardDlg.cpp
  viewer/CPrintSettingsDlg.cpp
  viewer/CXrefManagerDlg.cpp
  viewer/DesktopTool.cpp
  viewer/MailSending.cpp
  viewer/PdfOutput.cpp
)

# Puts the sources of every target of the folders named into batches.
function(qv_unity_batches)
  foreach(folder ${ARGN})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
         OR target IN_LIST QV_UNITY_FILE_BY_FILE_TARGETS)
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
        if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/.*\\.cpp$")
          continue()
        endif()
        set(series ${target})
        if(relative MATCHES "${QV_UNITY_WINDOW_SOURCES}")
          set(series ${target}_window)
        endif()
        if(NOT DEFINED index_${series})
          set(index_${series} 0)
        endif()
        if(NOT relative IN_LIST QV_UNITY_SOLO_SOURCES)
          math(EXPR batch "${index_${series}} / ${QV_UNITY_BATCH_SIZE}")
          set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                                      PROPERTIES UNITY_GROUP "${series}_${batch}")
        endif()
        math(EXPR index_${series} "${index_${series}} + 1")
      endforeach()
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endforeach()
  endforeach()
endfunction()

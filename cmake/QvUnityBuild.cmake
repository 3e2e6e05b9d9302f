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
# own (below) until its helpers are renamed.
set(QV_UNITY_BATCH_SIZE 16)
set(QV_UNITY_SOLO_SOURCES
  database/conversion/QvDbHeaderRoundTripWrite.cpp
  database/conversion/QvDbVersionConversion.cpp
  database/core/QvDbEntity.cpp
  database/core/QvDbEntityAudit.cpp
  database/core/QvDbEntityFiling.cpp
  database/core/QvDbRoundTrip.cpp
  database/core/QvXDataIterator.cpp
  database/tables/QvDbLayerTableRecordAudit.cpp
  database/tables/QvDbSortentsTable.cpp
  database/tables/QvViInfo.cpp
  database/variables/QvDimensionInfoAudit.cpp
  entities/QvDb3dPolyline.cpp
  entities/QvDbCurve.cpp
  entities/QvDbEllipse.cpp
  entities/QvDbPolyline.cpp
  entities/QvDbRasterImage.cpp
  entities/QvDbSpline.cpp
  entities/QvDbTrace.cpp
  entities/QvDbViewportFiling.cpp
  entities/QvDbViewportRoundTrip.cpp
  entities/QvDbViewportUpkeep.cpp
  entities/QvEntityContainer.cpp
  entities/QvPolylineBaseImpl.cpp
  entities/annotation/QvDbLeaderAnnotation.cpp
  entities/annotation/QvDbMlineGeometry.cpp
  entities/annotation/QvDimStyleRef.cpp
  entities/block/QvDbBlockReference.cpp
  entities/block/QvDbMInsertBlock.cpp
  entities/dimension/QvDbDimension.cpp
  entities/hatch/QvDbHatch.cpp
  entities/table/QvDbTableFiling.cpp
  entities/table/QvDbTableProperties.cpp
  entities/text/QvDbMText.cpp
  entities/text/QvDbRText.cpp
  entities/text/QvDbText.cpp
  entities/tolerance/QvDbFcf.cpp
  fileio/dwg/QvDwgFileLoader.cpp
  fileio/dwg/QvDwgFileSplitStream.cpp
  fileio/dwg/QvDwgPagedContainer.cpp
  fileio/dwg/QvDwgR12Recover.cpp
  fileio/dwg/QvDwgR21Container.cpp
  fileio/dwg/QvDwgR21FileSplitStream.cpp
  fileio/dxf/QvDbBinaryDxfFilerImpl.cpp
  graphics/gi/QvGiLinetypeApplier.cpp
  graphics/gi/QvGiLinetypeCurves.cpp
  graphics/gi/QvGiLinetyper.cpp
  graphics/gi/QvGiLinetyperLwPolyline.cpp
  graphics/gi/QvGiOrthoPrismIntersector.cpp
  graphics/gs/gdi/ExGiGDIGeometry.cpp
  graphics/gs/gdi/WinGDIPDFGeometry.cpp
  import/dwf/DwfW2dActions.cpp
  objects/QvDbDimAssoc.cpp
  objects/indexes/QvDbIdBuffer.cpp
  objects/indexes/QvDbIndex.cpp
  objects/render/QvDbLightList.cpp
  objects/styles/QvDbTableStyle.cpp
  solids/acis/AcisIntCurves.cpp
  solids/acis/AcisNetSkin.cpp
  solids/acis/AcisParamGeometry.cpp
  solids/acis/AcisPrimitives.cpp
  solids/acis/AcisTopology.cpp
  solids/entities/QvModelerDataFiling.cpp
  solids/render/QvAcisEdgeParamPolyline.cpp
  solids/render/QvAcisFaceIsolines.cpp
  solids/render/QvAcisFaceQueries.cpp
  solids/render/QvAcisSurfaceAdaptor.cpp
  tests/database/QvDbDatabaseCompletionTest.cpp
  tests/entities/Qv2dPolylineTest.cpp
  tests/entities/QvDbEllipseTest.cpp
  tests/entities/QvDbHelixTest.cpp
  tests/entities/QvDbPolylineTest.cpp
  tests/entities/QvDbSimpleCurvesTest.cpp
  tests/entities/QvDbSplineTest.cpp
  tests/entities/QvDbTraceTest.cpp
  tests/entities/QvOldStylePolylineTest.cpp
  tests/entities/annotation/QvAnnotationDwgTest.cpp
  tests/entities/annotation/QvDbMlineTest.cpp
  tests/entities/block/QvDbBlockReferenceTest.cpp
  tests/entities/dimension/QvDbDimensionSamplesTest.cpp
  tests/entities/hatch/QvDbHatchDamagedTest.cpp
  tests/entities/hatch/QvDbHatchFilingTest.cpp
  tests/entities/hatch/QvDbHatchSamplesTest.cpp
  tests/entities/table/QvDbTablePropertiesTest.cpp
  tests/entities/table/QvDbTableTest.cpp
  tests/entities/text/QvDbTextTest.cpp
  tests/fileio/dwg/QvDwgR12RecoverTest.cpp
  tests/fileio/dwg/QvDwgRecoverTest.cpp
  tests/fileio/dwg/QvDwgSampleTwinsTest.cpp
  tests/fileio/dwg/QvHeaderRoundTripSamplesTest.cpp
  tests/fileio/dwg/QvRecordRoundTripSamplesTest.cpp
  tests/fileio/dxf/QvDbDxfLoaderTest.cpp
  tests/fonts/QvStrokeFontTest.cpp
  tests/geometry/QvGeNurbUtilsTest.cpp
  tests/geometry/QvGePlaneOfCurvesTest.cpp
  tests/graphics/gi/QvGiLinetypeApplierTest.cpp
  tests/graphics/gi/QvGiLinetypeCurvesTest.cpp
  tests/graphics/gi/QvGiLinetyperTest.cpp
  tests/graphics/gi/QvGiModelToViewProcTest.cpp
  tests/graphics/gi/QvGiOrthoPrismIntersectorTest.cpp
  tests/graphics/gi/QvGiPerspPreprocessorTest.cpp
  tests/graphics/gi/QvGiRasterImageTest.cpp
  tests/graphics/gi/QvGiRectIntersDetectorTest.cpp
  tests/graphics/gi/QvGiSegmentClippingTest.cpp
  tests/graphics/gi/QvGiSelectProcTest.cpp
  tests/graphics/gi/QvGiSelectorTest.cpp
  tests/graphics/gi/QvGiSpatialFilterTest.cpp
  tests/graphics/gi/QvGiTextStyleTest.cpp
  tests/graphics/gi/QvGiXformTest.cpp
  tests/graphics/gs/QvGsCachedSelectionTest.cpp
  tests/graphics/gs/QvGsNodeCacheTest.cpp
  tests/import/dwf/W2dSheetRenderTest.cpp
  tests/import/dwf/W2dTextTest.cpp
  tests/import/dwf/W2dViewTest.cpp
  tests/objects/fields/QvDbFieldTest.cpp
  tests/objects/values/QvDbDataTableTest.cpp
  tests/objects/values/QvValueTest.cpp
  tests/solids/AcisGeometryTest.cpp
  tests/solids/AcisParamCurveTest.cpp
  tests/solids/AcisParamGeometryTest.cpp
  tests/solids/AcisSamples.cpp
  tests/solids/AcisSplSurfaceTest.cpp
  tests/solids/entities/QvDbSurfaceTest.cpp
  tests/solids/render/QvAcisFaceGridLinesTest.cpp
  tests/solids/render/QvAcisFaceIsolinesTest.cpp
  tests/solids/render/QvAcisFaceLoopBuildingTest.cpp
  tests/solids/render/QvAcisFaceLoopsTest.cpp
  tests/solids/render/QvAcisFaceQueriesTest.cpp
  tests/solids/render/QvAcisGridRowsTest.cpp
  tests/solids/render/QvAcisLoopConditioningTest.cpp
  tests/solids/render/QvAcisParamEdgeTest.cpp
  tests/solids/render/QvAcisParamVertexTest.cpp
  tests/solids/render/QvAcisShadedMeshTest.cpp
  tests/solids/render/QvAcisSurfaceAdaptorTest.cpp
  tests/viewer/DimensionKindsTest.cpp
  tests/viewer/markups/CPQMDLinearTest.cpp
  tests/viewer/markups/CPQMDRadiusTest.cpp
  tests/viewer/markups/MarkupDrawingTest.cpp
  tests/views/QvDamagedDrawingsDrawTest.cpp
  tests/views/QvDbLayoutSheetTest.cpp
  tests/views/QvDbLayoutUpdaterTest.cpp
  tests/views/QvGsLayoutHelperTest.cpp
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
  viewer/MailSending.cpp
  viewer/PdfOutput.cpp
  viewer/markups/CPQMDLinear.cpp
  viewer/markups/CPQMarkerRect.cpp
  viewer/markups/CPQMarkerText.cpp
  viewer/markups/CPQMeasureMark.cpp
  views/QvDbLayoutSheet.cpp
  views/QvDbPlotSettingsValidator.cpp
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

#include "database/classes/QvAcadModule.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/classes/QvProxyClass.h"
#include "database/conversion/QvDbCloneFilers.h"
#include "database/core/QvDbColor.h"
#include "database/core/QvDbCommandContext.h"
#include "database/core/QvDbDatabaseCollection.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntityWithGrDataPE.h"
#include "database/graphics/QvGrDataDrawer.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/core/QvDbFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbGripPointsPE.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/core/QvDbObjectReactor.h"
#include "database/core/QvDbSelectionSet.h"
#include "database/core/QvDbTransactionReactor.h"
#include "database/core/QvDbUnbuiltObject.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRxEvent.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/tables/QvDbXrefGraph.h"
#include "database/text/QvDbUserIO.h"
#include "database/variables/QvSysVarDictionary.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbCurvePE.h"
#include "entities/QvDbEntityHyperlinkPE.h"
#include "entities/QvDbVertex.h"
#include "entities/QvOleItemHandler.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/dimension/QvDbDimension.h"
#include "entities/dimension/QvDimensionRebuild.h"
#include "entities/hatch/QvHatchPatternManager.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "fileio/dwg/QvDwgR18FileLoader.h"
#include "fileio/dwg/QvDwgR18FileRecover.h"
#include "fileio/dwg/QvDwgR12Loader.h"
#include "fileio/dwg/QvDwgR12Recover.h"
#include "fileio/dwg/QvDwgRecover.h"
#include "fileio/dwg/QvDwgR21FileLoader.h"
#include "fileio/dxf/QvDbDxfLoader.h"
#include "fileio/dxf/QvDbDxfWriter.h"
#include "database/host/QvDbFontServices.h"
#include "fonts/QvFontTable.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvRxRasterServices.h"
#include "graphics/gs/QvGsDevice.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "objects/fields/QvFdFieldEngine.h"
#include "objects/filters/QvLyLayerFilter.h"
#include "objects/indexes/QvDbIdBuffer.h"
#include "objects/indexes/QvDbIndex.h"
#include "objects/render/QvDbRenderSettings.h"
#include "runtime/QvEdCommandStack.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxStaticModule.h"
#include "runtime/QvStreamBuf.h"
#include "views/QvDbAbstractViewportData.h"

namespace {

QvRxModule* g_currentDatabaseModule = nullptr;

using Routine = void (*)();

// Start-up, in this order: the runtime events and the editor; the parents of the
// class registration table; the table; the database, file-layer and service classes;
// the other classes of the areas (tables, entities, objects, views); the proxy classes and the protocol extensions with the field, render and selection
// classes; then the view protocols are attached to their hosts (detached first at
// shut-down).
constexpr Routine kEventClasses[] = {
    &QvRxEvent::registerClass,
    &QvEditor::registerClass,
    &QvRxEventImpl::registerClass,
    &QvEditorImpl::registerClass,
    &QvDbFontServices::start,
    &QvDbDatabaseCollection::registerClass,
    &qvpending::QvAveModule::registerClass,
};

constexpr Routine kTableParents[] = {
    &QvDbObject::registerClass,
    &qvpending::QvBagFilerModule::registerClass,
    &QvDbEntity::registerClass,
    &QvDbCurve::registerClass,
    &QvDbSymbolTable::registerClass,
    &QvDbSymbolTableRecord::registerClass,
    &QvDbPlotSettings::registerClass,
    &qvpending::QvDbPlotSettingsValidatorPE::registerClass,
    &qvpending::AcDbAbstractViewTable::registerClass,
    &QvDbAbstractViewTableRecord::registerClass,
    &QvDbVertex::registerClass,
    &QvDbDimension::registerClass,
    &QvDbDimensionRecomputePE::registerClass,
    &qvpending::AcDbFrame::registerClass,
    &QvDbIdBuffer::registerClass,
};

constexpr Routine kClasses[] = {
    &qvpending::QvDbDxfBase::registerClass,
    &qvpending::QvDbDxfDimension::registerClass,
    &qvpending::QvDbDxfInsert::registerClass,
    &qvpending::QvDbDxfPolyline::registerClass,
    &qvpending::QvDbDxfVertex::registerClass,
    &QvDbFiler::registerClass,
    &QvDbDwgFiler::registerClass,
    &qvpending::HatchXDataFiler::registerClass,
    &QvOleItemHandler::registerClass,
    &QvOleItemHandlerBase::registerClass,
    &QvHatchPatternManager::registerClass,
    &QvDbDictionaryIterator::registerClass,
    &QvDbDictionaryWithDefault::registerClass,
    &qvpending::QvDbOsnapPointRef::registerClass,
    &QvValue::registerClass,
    &QvFieldValue::registerClass,
    &QvDbGroupIterator::registerClass,
    &qvpending::QvDbBlockChangeIteratorImpl::registerClass,
    &QvDbObjectReactor::registerClass,
    &qvpending::QvDbXrecordIterator::registerClass,
    &QvDbFilerController::registerClass,
    &QvDwgFileController::registerClass,
    &QvStreamWithCrc::registerClass,
    &QvStreamWithCrc16::registerClass,
    &QvDwgInController::registerClass,
    &QvDwgFileLoader::registerClass,
    &QvDwgR12FileLoader::registerClass,
    &qvpending::QvDwgR12FileWriter::registerClass,
    &QvDwgR12Loader::registerClass,
    &QvDwgR12Recover::registerClass,
    &QvDwgR18FileLoader::registerClass,
    &QvDwgR18FileRecover::registerClass,
    &QvDwgR21FileLoader::registerClass,
    &qvpending::QvDwgFileWriter::registerClass,
    &qvpending::QvDwgR18FileWriter::registerClass,
    &QvStreamWithCrc32::registerClass,
    &QvDwgRecover::registerClass,
    &qvpending::QvDwgStream::registerClass,
    &qvpending::QvDwgFileSplitStream::registerClass,
    &qvpending::QvDwgR21FileSplitStream::registerClass,
    &QvDbDxfLoader::registerClass,
    &QvDbDxfWriter::registerClass,
    &QvDbDeepCloneFiler::registerClass,
    &QvDbWblockCloneFiler::registerClass,
    &QvDbBlockIterator::registerClass,
    &QvDbFilteredBlockIterator::registerClass,
    &QvDbDatabase::registerClass,
    &QvDbDatabaseReactor::registerClass,
    &QvDbDxfFiler::registerClass,
    &QvDbGraphNode::registerClass,
    &QvDbIdMapping::registerClass,
    &QvDbIdMappingIter::registerClass,
    &QvDbIdMappingImpl::registerClass,
    &QvDbIdMappingIterImpl::registerClass,
    &QvDbObjectIterator::registerClass,
    &QvRxRasterServices::registerClass,
    &QvDbSelectionSetIterator::registerClass,
    &QvDbSelectionSet::registerClass,
    &QvDbTransactionReactor::registerClass,
    &QvDbXlateFiler::registerClass,
    &QvDbXrefGraphNode::registerClass,
    &QvGiContextForDbDatabase::registerClass,
    &QvLyLayerFilterManager::registerClass,
    &QvLyLayerFilterManagerImpl::registerClass,
    &QvLyLayerFilter::registerClass,
    &QvLyRootFilter::registerClass,
    &QvLyLayerGroup::registerClass,
    &QvLyInUseFilter::registerClass,
    &QvFileDependencyInfo::registerClass,
    &QvFileDependencyManager::registerClass,
    &QvProxyClass::registerClass,
    &QvDbDatabaseSummaryInfo::registerClass,
    &QvDbSummaryInfoImpl::registerClass,
    &qvpending::QvXDataIterator::registerClass,
    &QvShxFont::registerClass,
    &QvShxBigFont::registerClass,
    &QvRxEventReactor::registerClass,
    &QvEditorReactor::registerClass,
    &QvDbHostAppServices::registerClass,
    &QvResBuf::registerClass,
    &QvDbCommandContext::registerClass,
    &qvpending::QvCrypt::registerClass,
    &QvDbUserIO::registerClass,
    &QvProxyEntityWrapperClass::registerClass,
    &QvProxyObjectWrapperClass::registerClass,
    &QvDxfZombieEntityClass::registerClass,
    &QvDxfZombieObjectClass::registerClass,
    &QvDbColor::registerClass,
    &QvTrueTypeFont::registerClass,
};

constexpr Routine kExtensionClasses[] = {
    &qvpending::QvDbProxyExt::registerClass,
    &QvDbEntityWithGrDataPE::registerClass,
    &startHyperlinkExtension,
    &QvDbGripPointsPE::registerClass,
    &QvDbEvalWatcherPE::registerClass,
    &startDimensionExtensions,
    &QvDbCurvePE::registerClass,
    &startFieldEngine,
    &QvDbRenderSettings::registerClass,
    &QvDbMentalRayRenderSettings::registerClass,
    &qvpending::QvDbSelectionFilter::registerClass,
    &qvpending::QvDbSelectionMethod::registerClass,
    &qvpending::QvDbVisualSelection::registerClass,
    &qvpending::QvDbParametrizedSFilter::registerClass,
    &QvDbUnbuiltObject::registerClass,
    &QvDbUnbuiltEntity::registerClass,
};

// Shut-down, in this order: the module's own classes but the table, its parents and
// the event classes; the areas' other classes; the table; its parents; the event classes.
constexpr Routine kClassesToStop[] = {
    &QvDbUnbuiltEntity::unregisterClass,
    &QvDbUnbuiltObject::unregisterClass,
    &qvpending::QvDbParametrizedSFilter::unregisterClass,
    &qvpending::QvDbSelectionFilter::unregisterClass,
    &qvpending::QvDbVisualSelection::unregisterClass,
    &qvpending::QvDbSelectionMethod::unregisterClass,
    &QvDbRenderSettings::unregisterClass,
    &QvDbMentalRayRenderSettings::unregisterClass,
    &stopFieldEngine,
    &QvDbCurvePE::unregisterClass,
    &stopDimensionExtensions,
    &QvDbEvalWatcherPE::unregisterClass,
    &QvDbEntityWithGrDataPE::unregisterClass,
    &qvpending::QvDbProxyExt::unregisterClass,
    &stopHyperlinkExtension,
    &QvTrueTypeFont::unregisterClass,
    &QvDbGripPointsPE::unregisterClass,
    &qvpending::QvDbDxfBase::unregisterClass,
    &qvpending::QvDbDxfDimension::unregisterClass,
    &qvpending::QvDbDxfInsert::unregisterClass,
    &qvpending::QvDbDxfPolyline::unregisterClass,
    &qvpending::QvDbDxfVertex::unregisterClass,
    &qvpending::HatchXDataFiler::unregisterClass,
    &QvOleItemHandlerBase::unregisterClass,
    &QvOleItemHandler::unregisterClass,
    &QvHatchPatternManager::unregisterClass,
    &QvDbDictionaryIterator::unregisterClass,
    &QvDbDictionaryWithDefault::unregisterClass,
    &qvpending::QvDbOsnapPointRef::unregisterClass,
    &QvFieldValue::unregisterClass,
    &QvDbGroupIterator::unregisterClass,
    &qvpending::QvDbBlockChangeIteratorImpl::unregisterClass,
    &QvDbObjectReactor::unregisterClass,
    &qvpending::QvDbXrecordIterator::unregisterClass,
    &QvDwgFileController::unregisterClass,
    &QvStreamWithCrc::unregisterClass,
    &QvStreamWithCrc16::unregisterClass,
    &QvDwgFileLoader::unregisterClass,
    &QvDwgInController::unregisterClass,
    &QvDwgR12FileLoader::unregisterClass,
    &qvpending::QvDwgR12FileWriter::unregisterClass,
    &QvDwgR12Loader::unregisterClass,
    &QvDwgR12Recover::unregisterClass,
    &QvDwgR18FileLoader::unregisterClass,
    &QvDwgR18FileRecover::unregisterClass,
    &qvpending::QvDwgR18FileWriter::unregisterClass,
    &QvDwgR21FileLoader::unregisterClass,
    &QvStreamWithCrc32::unregisterClass,
    &QvDwgRecover::unregisterClass,
    &QvDbDwgFiler::unregisterClass,
    &qvpending::QvDwgStream::unregisterClass,
    &qvpending::QvDwgFileWriter::unregisterClass,
    &qvpending::QvDwgR21FileSplitStream::unregisterClass,
    &qvpending::QvDwgFileSplitStream::unregisterClass,
    &QvDbDxfLoader::unregisterClass,
    &QvDbDxfWriter::unregisterClass,
    &QvDbDeepCloneFiler::unregisterClass,
    &QvDbWblockCloneFiler::unregisterClass,
    &QvDbBlockIterator::unregisterClass,
    &QvDbFilteredBlockIterator::unregisterClass,
    &QvDbDatabase::unregisterClass,
    &QvDbDatabaseReactor::unregisterClass,
    &QvDbFilerController::unregisterClass,
    &QvDbFiler::unregisterClass,
    &QvDbDxfFiler::unregisterClass,
    &QvDbGraphNode::unregisterClass,
    &QvDbIdMapping::unregisterClass,
    &QvDbIdMappingIter::unregisterClass,
    &QvDbIdMappingImpl::unregisterClass,
    &QvDbIdMappingIterImpl::unregisterClass,
    &QvDbObjectIterator::unregisterClass,
    &QvRxRasterServices::unregisterClass,
    &QvDbSelectionSetIterator::unregisterClass,
    &QvDbSelectionSet::unregisterClass,
    &QvDbTransactionReactor::unregisterClass,
    &QvDbXlateFiler::unregisterClass,
    &QvDbXrefGraphNode::unregisterClass,
    &QvGiContextForDbDatabase::unregisterClass,
    &QvLyLayerFilterManagerImpl::unregisterClass,
    &QvLyLayerFilterManager::unregisterClass,
    &QvLyRootFilter::unregisterClass,
    &QvLyInUseFilter::unregisterClass,
    &QvLyLayerFilter::unregisterClass,
    &QvLyLayerGroup::unregisterClass,
    &QvFileDependencyInfo::unregisterClass,
    &QvFileDependencyManager::unregisterClass,
    &QvProxyClass::unregisterClass,
    &QvDbDatabaseSummaryInfo::unregisterClass,
    &QvDbSummaryInfoImpl::unregisterClass,
    &qvpending::QvXDataIterator::unregisterClass,
    &QvShxBigFont::unregisterClass,
    &QvShxFont::unregisterClass,
    &QvRxEventReactor::unregisterClass,
    &QvEditorReactor::unregisterClass,
    &QvDbHostAppServices::unregisterClass,
    &QvResBuf::unregisterClass,
    &QvDbCommandContext::unregisterClass,
    &qvpending::QvCrypt::unregisterClass,
    &QvDbUserIO::unregisterClass,
    &QvProxyEntityWrapperClass::unregisterClass,
    &QvProxyObjectWrapperClass::unregisterClass,
    &QvDxfZombieEntityClass::unregisterClass,
    &QvDxfZombieObjectClass::unregisterClass,
    &QvDbColor::unregisterClass,
};

constexpr Routine kTableParentsToStop[] = {
    &QvDbIdBuffer::unregisterClass,
    &qvpending::AcDbFrame::unregisterClass,
    &QvDbVertex::unregisterClass,
    &QvDbDimension::unregisterClass,
    &QvDbDimensionRecomputePE::unregisterClass,
    &QvDbAbstractViewTableRecord::unregisterClass,
    &qvpending::AcDbAbstractViewTable::unregisterClass,
    &QvDbPlotSettings::unregisterClass,
    &qvpending::QvDbPlotSettingsValidatorPE::unregisterClass,
    &QvDbSymbolTableRecord::unregisterClass,
    &QvDbSymbolTable::unregisterClass,
    &QvDbEntity::unregisterClass,
    &QvDbCurve::unregisterClass,
    &qvpending::QvBagFilerModule::unregisterClass,
    &QvDbObject::unregisterClass,
    &QvValue::unregisterClass,
};

constexpr Routine kEventClassesToStop[] = {
    &qvpending::QvAveModule::unregisterClass,
    &QvDbDatabaseCollection::unregisterClass,
    &QvDbFontServices::stop,
    &QvRxEventImpl::unregisterClass,
    &QvEditorImpl::unregisterClass,
    &QvEditor::unregisterClass,
    &QvRxEvent::unregisterClass,
};

template <std::size_t N>
void runAll(const Routine (&routines)[N])
{
  for (Routine routine : routines)
    routine();
}

// Classes registered while the module starts belong to it, whoever calls the start.
class StartingModuleScope
{
public:
  explicit StartingModuleScope(QvRxModule* module)
      : m_outer(currentStartingModule())
  {
    setCurrentStartingModule(module);
  }
  ~StartingModuleScope() { setCurrentStartingModule(m_outer); }
  StartingModuleScope(const StartingModuleScope&) = delete;
  StartingModuleScope& operator=(const StartingModuleScope&) = delete;

private:
  QvRxModule* m_outer;
};

} // namespace

QvAcadModule::QvAcadModule()
{
  setDatabaseClassMap(&m_classMap);
}

QvAcadModule::~QvAcadModule()
{
  // A start that failed leaves this module current; it must not outlive the module.
  if (g_currentDatabaseModule == this)
    g_currentDatabaseModule = nullptr;
  if (databaseModule() != &m_classMap)
    return;
  // A module deleted while its classes are registered (the linker deletes one whose
  // start failed) must not leave its entries in the class dictionary.
  unregisterClassTable();
  setDatabaseClassMap(nullptr);
}

void QvAcadModule::startModule()
{
  g_currentDatabaseModule = this;
  StartingModuleScope starting(this);
  initFontTable();
  runAll(kEventClasses);
  publishRxEventSource();
  registryRoot()->setItem(QvString(kRegisteredCommandsKey), QvEdCommandStack::makeThroughClass().get());
  runAll(kTableParents);
  registerClassTable();
  runAll(kClasses);
  startAreaClasses();
  runAll(kExtensionClasses);
  attachViewProtocols();
  attachLeaderWatcher();
  attachStoredGraphicsDrawing();
  registerDimSysVars();
}

void QvAcadModule::stopModule()
{
  detachStoredGraphicsDrawing();
  detachLeaderWatcher();
  detachViewProtocols();
  unregisterSysVarDictionaries();
  runAll(kClassesToStop);
  stopAreaClasses();
  unregisterClassTable();
  runAll(kTableParentsToStop);
  registryRoot()->removeByName(QvString(kRegisteredCommandsKey));
  withdrawRxEventSource();
  runAll(kEventClassesToStop);
  uninitFontTable();
  g_currentDatabaseModule = nullptr;
}

QvRxModule* createDatabaseModule(const QvString& name)
{
  return QvRxStaticModule<QvAcadModule>::create(name);
}

QvRxModule* currentDatabaseModule()
{
  return g_currentDatabaseModule;
}

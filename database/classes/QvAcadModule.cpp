#include "database/classes/QvAcadModule.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/classes/QvDbProxyExt.h"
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
#include "graphics/gi/QvGiModule.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvRxRasterServices.h"
#include "graphics/gs/QvGsDevice.h"
#include "objects/QvDbDimAssoc.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "objects/aux/QvHatchXDataFiler.h"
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

#include <span>

namespace {

QvRxModule* g_currentDatabaseModule = nullptr;

// A step of the module's start or stop: a class registered or unregistered through its
// row, or a routine for a service that is more than its class.
struct ClassStep
{
  constexpr ClassStep(const QvRxClassRow* classRow)
      : row(classRow)
  {
  }
  constexpr ClassStep(void (*action)())
      : routine(action)
  {
  }

  const QvRxClassRow* row = nullptr;
  void (*routine)() = nullptr;
};

// Start-up, in this order: the runtime events and the editor; the parents of the
// class registration table; the table; the database, file-layer and service classes;
// the other classes of the areas (tables, entities, objects, views); the proxy classes and the protocol extensions with the field, render and selection
// classes; then the view protocols are attached to their hosts (detached first at
// shut-down).
constexpr ClassStep kEventClasses[] = {
    QvRxEvent::classRow(),
    QvEditor::classRow(),
    QvRxEventImpl::classRow(),
    QvEditorImpl::classRow(),
    &QvDbFontServices::start,
    QvDbDatabaseCollection::classRow(),
    qvpending::QvAveModule::classRow(),
};

constexpr ClassStep kTableParents[] = {
    QvDbObject::classRow(),
    qvpending::QvBagFilerModule::classRow(),
    QvDbEntity::classRow(),
    QvDbCurve::classRow(),
    QvDbSymbolTable::classRow(),
    QvDbSymbolTableRecord::classRow(),
    QvDbPlotSettings::classRow(),
    qvpending::QvDbPlotSettingsValidatorPE::classRow(),
    QvDbAbstractViewTable::classRow(),
    QvDbAbstractViewTableRecord::classRow(),
    QvDbVertex::classRow(),
    QvDbDimension::classRow(),
    QvDbDimensionRecomputePE::classRow(),
    qvpending::AcDbFrame::classRow(),
    QvDbIdBuffer::classRow(),
};

constexpr ClassStep kClasses[] = {
    qvpending::QvDbDxfBase::classRow(),
    qvpending::QvDbDxfDimension::classRow(),
    qvpending::QvDbDxfInsert::classRow(),
    qvpending::QvDbDxfPolyline::classRow(),
    qvpending::QvDbDxfVertex::classRow(),
    QvDbFiler::classRow(),
    QvDbDwgFiler::classRow(),
    QvHatchXDataFiler::classRow(),
    QvOleItemHandler::classRow(),
    QvOleItemHandlerBase::classRow(),
    QvHatchPatternManager::classRow(),
    QvDbDictionaryIterator::classRow(),
    QvDbDictionaryWithDefault::classRow(),
    QvDbOsnapPointRef::classRow(),
    QvValue::classRow(),
    QvFieldValue::classRow(),
    QvDbGroupIterator::classRow(),
    qvpending::QvDbBlockChangeIteratorImpl::classRow(),
    QvDbObjectReactor::classRow(),
    qvpending::QvDbXrecordIterator::classRow(),
    QvDbFilerController::classRow(),
    QvDwgFileController::classRow(),
    QvStreamWithCrc::classRow(),
    QvStreamWithCrc16::classRow(),
    QvDwgInController::classRow(),
    QvDwgFileLoader::classRow(),
    QvDwgR12FileLoader::classRow(),
    qvpending::QvDwgR12FileWriter::classRow(),
    QvDwgR12Loader::classRow(),
    QvDwgR12Recover::classRow(),
    QvDwgR18FileLoader::classRow(),
    QvDwgR18FileRecover::classRow(),
    QvDwgR21FileLoader::classRow(),
    QvDwgR21FileRecover::classRow(),
    qvpending::QvDwgFileWriter::classRow(),
    qvpending::QvDwgR18FileWriter::classRow(),
    QvStreamWithCrc32::classRow(),
    QvDwgRecover::classRow(),
    qvpending::QvDwgStream::classRow(),
    qvpending::QvDwgFileSplitStream::classRow(),
    qvpending::QvDwgR21FileSplitStream::classRow(),
    QvDbDxfLoader::classRow(),
    QvDbDxfWriter::classRow(),
    QvDbDeepCloneFiler::classRow(),
    QvDbWblockCloneFiler::classRow(),
    QvDbBlockIterator::classRow(),
    QvDbFilteredBlockIterator::classRow(),
    QvDbDatabase::classRow(),
    QvDbDatabaseReactor::classRow(),
    QvDbDxfFiler::classRow(),
    QvDbGraphNode::classRow(),
    QvDbIdMapping::classRow(),
    QvDbIdMappingIter::classRow(),
    QvDbIdMappingImpl::classRow(),
    QvDbIdMappingIterImpl::classRow(),
    QvDbObjectIterator::classRow(),
    QvRxRasterServices::classRow(),
    QvDbSelectionSetIterator::classRow(),
    QvDbSelectionSet::classRow(),
    QvDbTransactionReactor::classRow(),
    QvDbXlateFiler::classRow(),
    QvDbXrefGraphNode::classRow(),
    QvGiContextForDbDatabase::classRow(),
    QvLyLayerFilterManager::classRow(),
    QvLyLayerFilterManagerImpl::classRow(),
    QvLyLayerFilter::classRow(),
    QvLyRootFilter::classRow(),
    QvLyLayerGroup::classRow(),
    QvLyInUseFilter::classRow(),
    QvFileDependencyInfo::classRow(),
    QvFileDependencyManager::classRow(),
    QvProxyClass::classRow(),
    QvDbDatabaseSummaryInfo::classRow(),
    QvDbSummaryInfoImpl::classRow(),
    qvpending::QvXDataIterator::classRow(),
    QvShxFont::classRow(),
    QvShxBigFont::classRow(),
    QvRxEventReactor::classRow(),
    QvEditorReactor::classRow(),
    QvDbHostAppServices::classRow(),
    QvResBuf::classRow(),
    QvDbCommandContext::classRow(),
    qvpending::QvCrypt::classRow(),
    QvDbUserIO::classRow(),
    QvProxyEntityWrapperClass::classRow(),
    QvProxyObjectWrapperClass::classRow(),
    QvDxfZombieEntityClass::classRow(),
    QvDxfZombieObjectClass::classRow(),
    QvDbColor::classRow(),
    QvTrueTypeFont::classRow(),
};

constexpr ClassStep kExtensionClasses[] = {
    QvDbProxyExt::classRow(),
    &attachProxyExtensions,
    QvDbEntityWithGrDataPE::classRow(),
    &attachStoredGraphicsDrawing,
    &startHyperlinkExtension,
    QvDbGripPointsPE::classRow(),
    QvDbEvalWatcherPE::classRow(),
    &startDimensionExtensions,
    QvDbCurvePE::classRow(),
    &startFieldEngine,
    QvDbRenderSettings::classRow(),
    QvDbMentalRayRenderSettings::classRow(),
    qvpending::QvDbSelectionFilter::classRow(),
    qvpending::QvDbSelectionMethod::classRow(),
    qvpending::QvDbVisualSelection::classRow(),
    qvpending::QvDbParametrizedSFilter::classRow(),
    QvDbUnbuiltObject::classRow(),
    QvDbUnbuiltEntity::classRow(),
};

// Shut-down, in this order: the module's own classes but the table, its parents and
// the event classes; the areas' other classes; the table; its parents; the event classes.
constexpr ClassStep kClassesToStop[] = {
    &withdrawFieldEngine,
    qvpending::QvDbParametrizedSFilter::classRow(),
    qvpending::QvDbSelectionFilter::classRow(),
    qvpending::QvDbVisualSelection::classRow(),
    qvpending::QvDbSelectionMethod::classRow(),
    QvDbRenderSettings::classRow(),
    QvDbMentalRayRenderSettings::classRow(),
    &stopFieldEngine,
    QvDbCurvePE::classRow(),
    QvDbUnbuiltEntity::classRow(),
    QvDbUnbuiltObject::classRow(),
    &stopDimensionExtensions,
    QvDbEvalWatcherPE::classRow(),
    &detachProxyExtensions,
    &detachStoredGraphicsDrawing,
    QvDbEntityWithGrDataPE::classRow(),
    QvDbProxyExt::classRow(),
    &stopHyperlinkExtension,
    QvTrueTypeFont::classRow(),
    QvDbGripPointsPE::classRow(),
    qvpending::QvDbDxfBase::classRow(),
    qvpending::QvDbDxfDimension::classRow(),
    qvpending::QvDbDxfInsert::classRow(),
    qvpending::QvDbDxfPolyline::classRow(),
    qvpending::QvDbDxfVertex::classRow(),
    QvHatchXDataFiler::classRow(),
    QvOleItemHandlerBase::classRow(),
    QvOleItemHandler::classRow(),
    QvHatchPatternManager::classRow(),
    QvDbDictionaryIterator::classRow(),
    QvDbDictionaryWithDefault::classRow(),
    QvDbOsnapPointRef::classRow(),
    QvFieldValue::classRow(),
    QvDbGroupIterator::classRow(),
    qvpending::QvDbBlockChangeIteratorImpl::classRow(),
    QvDbObjectReactor::classRow(),
    qvpending::QvDbXrecordIterator::classRow(),
    QvDwgFileController::classRow(),
    QvStreamWithCrc::classRow(),
    QvStreamWithCrc16::classRow(),
    QvDwgFileLoader::classRow(),
    QvDwgInController::classRow(),
    QvDwgR12FileLoader::classRow(),
    qvpending::QvDwgR12FileWriter::classRow(),
    QvDwgR12Loader::classRow(),
    QvDwgR12Recover::classRow(),
    QvDwgR18FileLoader::classRow(),
    QvDwgR18FileRecover::classRow(),
    qvpending::QvDwgR18FileWriter::classRow(),
    QvDwgR21FileLoader::classRow(),
    QvDwgR21FileRecover::classRow(),
    QvStreamWithCrc32::classRow(),
    QvDwgRecover::classRow(),
    QvDbDwgFiler::classRow(),
    qvpending::QvDwgStream::classRow(),
    qvpending::QvDwgFileWriter::classRow(),
    qvpending::QvDwgR21FileSplitStream::classRow(),
    qvpending::QvDwgFileSplitStream::classRow(),
    QvDbDxfLoader::classRow(),
    QvDbDxfWriter::classRow(),
    QvDbDeepCloneFiler::classRow(),
    QvDbWblockCloneFiler::classRow(),
    QvDbBlockIterator::classRow(),
    QvDbFilteredBlockIterator::classRow(),
    QvDbDatabase::classRow(),
    QvDbDatabaseReactor::classRow(),
    QvDbFilerController::classRow(),
    QvDbFiler::classRow(),
    QvDbDxfFiler::classRow(),
    QvDbGraphNode::classRow(),
    QvDbIdMapping::classRow(),
    QvDbIdMappingIter::classRow(),
    QvDbIdMappingImpl::classRow(),
    QvDbIdMappingIterImpl::classRow(),
    QvDbObjectIterator::classRow(),
    QvRxRasterServices::classRow(),
    QvDbSelectionSetIterator::classRow(),
    QvDbSelectionSet::classRow(),
    QvDbTransactionReactor::classRow(),
    QvDbXlateFiler::classRow(),
    QvDbXrefGraphNode::classRow(),
    QvGiContextForDbDatabase::classRow(),
    QvLyLayerFilterManagerImpl::classRow(),
    QvLyLayerFilterManager::classRow(),
    QvLyRootFilter::classRow(),
    QvLyInUseFilter::classRow(),
    QvLyLayerFilter::classRow(),
    QvLyLayerGroup::classRow(),
    QvFileDependencyInfo::classRow(),
    QvFileDependencyManager::classRow(),
    QvProxyClass::classRow(),
    QvDbDatabaseSummaryInfo::classRow(),
    QvDbSummaryInfoImpl::classRow(),
    qvpending::QvXDataIterator::classRow(),
    QvShxBigFont::classRow(),
    QvShxFont::classRow(),
    QvRxEventReactor::classRow(),
    QvEditorReactor::classRow(),
    QvDbHostAppServices::classRow(),
    QvResBuf::classRow(),
    QvDbCommandContext::classRow(),
    qvpending::QvCrypt::classRow(),
    QvDbUserIO::classRow(),
    QvProxyEntityWrapperClass::classRow(),
    QvProxyObjectWrapperClass::classRow(),
    QvDxfZombieEntityClass::classRow(),
    QvDxfZombieObjectClass::classRow(),
    QvDbColor::classRow(),
};

constexpr ClassStep kTableParentsToStop[] = {
    QvDbIdBuffer::classRow(),
    qvpending::AcDbFrame::classRow(),
    QvDbVertex::classRow(),
    QvDbDimension::classRow(),
    QvDbDimensionRecomputePE::classRow(),
    QvDbAbstractViewTableRecord::classRow(),
    QvDbAbstractViewTable::classRow(),
    QvDbPlotSettings::classRow(),
    qvpending::QvDbPlotSettingsValidatorPE::classRow(),
    QvDbSymbolTableRecord::classRow(),
    QvDbSymbolTable::classRow(),
    QvDbEntity::classRow(),
    QvDbCurve::classRow(),
    qvpending::QvBagFilerModule::classRow(),
    QvDbObject::classRow(),
    QvValue::classRow(),
};

constexpr ClassStep kEventClassesToStop[] = {
    qvpending::QvAveModule::classRow(),
    QvDbDatabaseCollection::classRow(),
    &QvDbFontServices::stop,
    QvRxEventImpl::classRow(),
    QvEditorImpl::classRow(),
    QvEditor::classRow(),
    QvRxEvent::classRow(),
};

void startSteps(std::span<const ClassStep> steps)
{
  for (const ClassStep& step : steps) {
    if (step.row)
      qvdetail::registerClassRow(*step.row);
    else
      step.routine();
  }
}

void stopSteps(std::span<const ClassStep> steps)
{
  for (const ClassStep& step : steps) {
    if (step.row)
      qvdetail::unregisterClassDescriptor(*step.row->descriptor);
    else
      step.routine();
  }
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
  // Drawing needs the conveyor's stage classes: the graphics interface module runs as
  // long as this one does, and a start that fails lets it go again.
  giModuleInstance();
  try {
    StartingModuleScope starting(this);
    initFontTable();
    startSteps(kEventClasses);
    publishRxEventSource();
    registryRoot()->setItem(QvString(kRegisteredCommandsKey), QvEdCommandStack::makeThroughClass().get());
    registryRoot()->setItem(QvDbDatabaseCollection::classDescriptor()->className(),
                            QvDbDatabaseCollection::makeThroughClass().get());
    startSteps(kTableParents);
    registerClassTable();
    startSteps(kClasses);
    startAreaClasses();
    startSteps(kExtensionClasses);
    attachViewProtocols();
    attachLeaderWatcher();
    registerDimSysVars();
  } catch (...) {
    releaseGiModule();
    throw;
  }
}

void QvAcadModule::stopModule()
{
  unregisterSysVarDictionaries();
  detachLeaderWatcher();
  detachViewProtocols();
  stopSteps(kClassesToStop);
  stopAreaClasses();
  unregisterClassTable();
  stopSteps(kTableParentsToStop);
  registryRoot()->removeByName(QvDbDatabaseCollection::classDescriptor()->className());
  registryRoot()->removeByName(QvString(kRegisteredCommandsKey));
  withdrawRxEventSource();
  stopSteps(kEventClassesToStop);
  uninitFontTable();
  releaseGiModule();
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

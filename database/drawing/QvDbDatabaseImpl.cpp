#include "database/drawing/QvDbDatabaseImpl.h"

#include "database/conversion/QvDbConversionMeter.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbPagingList.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/filers/QvDbUndoFiler.h"
#include "database/host/QvDbHostAppServices.h"

QvDbDatabaseImpl::QvDbDatabaseImpl()
    : m_handleTree(std::make_unique<QvStubBTree>()), m_conversionMeter(std::make_unique<QvDbConversionMeter>())
{
  m_header.setDefaults(false);
  m_header.DWGCODEPAGE = 0;
  adjustNesting(true);
}

QvDbDatabaseImpl::~QvDbDatabaseImpl()
{
  // Nothing is read from the file while the drawing goes.
  setFilerController(nullptr);
  dropPagingList();
  m_residents.clear();
  m_handleTree.reset();
  // The own stub's reference is the database's last one, which is going now: it is
  // dropped without a release.
  if (QvIdStub* ownStub = objectId().stub()) {
    ownStub->object.detach();
    delete ownStub;
  }
}

void QvDbDatabaseImpl::setDefaults(bool metric)
{
  QvDimensionInfo::setDefaults(metric);
  m_header.setDefaults(metric);
}

QvDbUndoFiler* QvDbDatabaseImpl::undoFilerToRecord()
{
  if (undoSuspended())
    return nullptr;
  if (!m_undoFiler)
    m_undoFiler = QvRxObjectImpl<QvDbUndoFiler>::createObject(database());
  return m_undoFiler.get();
}

QvArray<QvSmartPtr<QvDbObject>> QvDbDatabaseImpl::takeTransactionResidents()
{
  QvArray<QvSmartPtr<QvDbObject>> residents = m_residents;
  m_residents.clear();
  return residents;
}

void QvDbDatabaseImpl::setFilerController(QvDbFilerController* controller)
{
  m_filerController = controller;
  m_filerControllerReference = controller;
}

bool QvDbDatabaseImpl::hasActiveLoader() const
{
  return m_filerController && !m_filerController->isDone();
}

void QvDbDatabaseImpl::ensurePagingList()
{
  if (m_pagingList || !hostServices())
    return;
  const QvSmartPtr<QvDbPageController> controller = hostServices()->pageController();
  if (!controller)
    return;
  controller->setDatabase(database());
  m_pagingList = QvDbPagingList::make(controller.get(), m_filerController, objectId());
}

void QvDbDatabaseImpl::dropPagingList()
{
  m_pagingList.reset();
}

void QvDbDatabaseImpl::setVersionRead(int version, int maintenanceVersion)
{
  m_fileVersionRead = version;
  m_maintenanceVersionRead = maintenanceVersion;
}

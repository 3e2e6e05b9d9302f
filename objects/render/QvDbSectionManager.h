#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"

class QvDbDxfFiler;

// The groups 330 that follow, each id appended; the first other group is handed back.
void readFollowingDxfIds(QvDbDxfFiler* filer, QvArray<QvDbObjectId>& ids);

class QvDbSectionManagerImpl : public QvDbObjectImpl
{
public:
  // While a rebuild is pending: every section of every block, in block-table and stored
  // order, appended to the list (ids already there stay); the rebuild is then done.
  void collectSections();

  bool rebuildPending = true;
  QvArray<QvDbObjectId> sectionIds;
};

// The list of a drawing's sections, kept under "ACAD_SECTION_MANAGER" of the named
// objects. A pending rebuild collects every section when the manager is written to DWG.
class QvDbSectionManager : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbSectionManager);
  QV_DECLARE_DB_FACTORY(QvDbSectionManager);

  bool rebuildPending() const;
  void setRebuildPending(bool pending);
  QvArray<QvDbObjectId> sectionIds() const;
  // Lists a new section unless a rebuild, which will collect it, is pending or the id is
  // listed already.
  void addSectionId(const QvDbObjectId& id);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Groups 70 (1 for a pending rebuild), 90 (count, not trusted) and one 330 per id.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbSectionManagerImpl* managerImpl() const { return static_cast<QvDbSectionManagerImpl*>(objectImpl()); }

protected:
  explicit QvDbSectionManager(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

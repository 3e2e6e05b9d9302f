#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "runtime/QvArray.h"

#include <cstdint>

class QvDbDatabase;

// Bits of the layout flags (DXF 70).
enum QvDbLayoutFlag : std::uint16_t
{
  // Mirrors PSLTSCALE.
  kLayoutPaperLinetypeScaling = 0x1,
  // Mirrors LIMCHECK of the model layout, PLIMCHECK of a paper layout.
  kLayoutLimitsChecking = 0x2,
};

class QvDbLayoutImpl : public QvDbPlotSettingsImpl
{
public:
  QvGePoint2d limitsMin;
  QvGePoint2d limitsMax;
  QvGePoint3d insertionBase;
  QvGePoint3d extentsMin;
  QvGePoint3d extentsMax;
  // The layout's own UCS and the viewport last active in it.
  QvGePoint3d ucsOrigin;
  QvGeVector3d ucsXAxis = QvGeVector3d::xAxisVector;
  QvGeVector3d ucsYAxis = QvGeVector3d::yAxisVector;
  double elevation = 0.0;
  std::int16_t orthoViewType = 0;
  QvDbObjectId lastActiveViewport;
  QvDbObjectId namedUcs;
  QvDbObjectId baseUcs;
  std::uint16_t layoutFlags = kLayoutPaperLinetypeScaling;
  std::int32_t tabPosition = 0;
  QvString name;
  QvDbObjectId ownedBlock;
  // The viewports of the layout, which files keep from the 2004 format on.
  QvArray<QvDbObjectId> viewportIds;
};

// One tab of a drawing: a page setup bound to the block table record that holds the
// layout's entities, with its name, its tab position and the page's limits, extents
// and insertion base.
class QvDbLayout : public QvDbPlotSettings
{
  QV_DECLARE_MEMBERS(QvDbLayout);
  QV_DECLARE_DB_FACTORY(QvDbLayout);

  QvString getLayoutName() const;
  // In a database the name must be valid (112) and the layout dictionary's entry is
  // renamed with it (113 when another layout has the name).
  void setLayoutName(const QvString& name);
  std::int32_t tabPosition() const;
  void setTabPosition(std::int16_t position);
  QvDbObjectId ownedBlockId() const;
  void setOwnedBlockId(const QvDbObjectId& blockId);
  QvGePoint2d limitsMin() const;
  QvGePoint2d limitsMax() const;
  QvGePoint3d insertionBase() const;
  QvGePoint3d extentsMin() const;
  QvGePoint3d extentsMax() const;
  std::uint16_t layoutFlags() const;

  // Puts the layout into the database's layout dictionary (made when missing) under a
  // free name ("Layout %d" while the name is taken), with the tab position of the last
  // entry, and links the layout and the block both ways.
  void addToLayoutDictionary(QvDbDatabase* database, const QvDbObjectId& blockId);
  // The header values of model space (LIMMAX, INSBASE, EXTMIN, EXTMAX, LIMCHECK) or of
  // paper space (PLIMMAX, PINSBASE, PEXTMIN, PEXTMAX, PSLTSCALE, PLIMCHECK) of the
  // layout's database become the layout's.
  void takeModelSpaceSettings();
  void takePaperSpaceSettings();

  // The viewports of the layout: the filed list, else those of its block in entity
  // order. The first is the overall viewport (null when there is none).
  QvDbObjectId firstViewportId() const;
  // The one-based position of the viewport in the list, the list's length plus 1 when
  // absent.
  std::int16_t viewportListNumber(const QvDbObjectId& viewportId) const;
  // The number by activity: 0 for a switched-off viewport, 1 for the last active one,
  // then 2, 3 ... for switched-on ones in list order up to MAXACTVP, -1 beyond.
  std::int16_t viewportStackNumber(const QvDbObjectId& viewportId) const;
  // A new viewport of the layout's block joins a filed list.
  void noteViewportAdded(const QvDbObjectId& viewportId);

  // The DWG form of R13 to R2000 files, after the page's.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The "AcDbLayout" section after the page's groups, which are passed over.
  int readDxfData(QvDbDxfFiler* filer) override;

  QvDbLayoutImpl* layoutImpl() const { return static_cast<QvDbLayoutImpl*>(objectImpl()); }

protected:
  explicit QvDbLayout(QvDbObjectImpl* impl)
      : QvDbPlotSettings(impl)
  {
  }

private:
  void setLayoutFlag(std::uint16_t bit, bool on);
};

// False when the name holds one of < > / \ " : ? * | , = `; the empty name is valid.
bool isValidLayoutName(const QvString& name);
// A new layout, not yet in a database; 114 while the class is not registered.
QvSmartPtr<QvDbLayout> newLayoutObject();
// A new layout of the name bound to the block and entered into the layout dictionary;
// answers its id. A refused name throws 112.
QvDbObjectId createLayoutForBlock(QvDbDatabase* database, const QvString& name, const QvDbObjectId& blockId);
// After a drawing is read: links each layout of the layout dictionary with its block
// (a layout without a block is erased, an entry that is no layout removed) and makes
// "Model" for "*Model_Space" and "Layout1" for the paper-space block when they have none.
void ensureLayoutsAfterLoad(QvDbDatabase* database);

#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "runtime/QvArray.h"

#include <cstdint>

class QvDbDatabase;
class QvDbDictionary;
class QvDbEntity;
class QvDbViewport;

// Bits of the layout flags (DXF 70); other bits are kept and filed as read.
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
  void audit(QvDbAuditInfo* info) override;

  // The layout's own UCS.
  QvGePoint3d ucsOrigin;
  QvGeVector3d ucsXAxis = QvGeVector3d::xAxisVector;
  QvGeVector3d ucsYAxis = QvGeVector3d::yAxisVector;
  std::int32_t orthoUcsType = 0;
  double elevation = 0.0;
  QvDbObjectId baseUcs;
  QvDbObjectId namedUcs;
  QvGePoint2d limitsMin;
  QvGePoint2d limitsMax;
  QvGePoint3d insertionBase;
  QvGePoint3d extentsMin;
  QvGePoint3d extentsMax;
  std::uint16_t layoutFlags = kLayoutPaperLinetypeScaling;
  std::int32_t tabPosition = 0;
  QvString name;
  QvDbObjectId ownedBlock;
  // The viewport entities of the owned block in creation order (the first is the overall
  // viewport, which stands for the sheet), and the same ids by last activation. The
  // lists are in step while their lengths are equal; whoever finds them differing
  // rebuilds them from the block.
  QvArray<QvDbObjectId> viewportList;
  QvArray<QvDbObjectId> activityList;
  // Set through setStoredFlag; not filed.
  bool storedFlag = false;

  // Old formats: writing for R14 or older puts a self-reference xrecord into the owned
  // block's extension dictionary; reading takes it away (a layout without block is
  // erased) and, for a drawing of R2000 or older read in mode 0, rebuilds the paper-space
  // layout's viewport lists from the VX table.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// Walks one of the two viewport lists of a layout, over a copy of the list taken when
// it was made.
class LayoutVpIter : public QvRxObject
{
public:
  explicit LayoutVpIter(const QvArray<QvDbObjectId>& list)
      : m_list(list)
  {
  }

  void start(bool forward = true, bool skipErased = true);
  bool done() const;
  // "Invalid index" when done.
  QvDbObjectId objectId() const;
  // The current viewport opened in the mode; an object that is no entity throws
  // "Not that kind of class".
  QvSmartPtr<QvDbEntity> entity(int mode, bool openErased = false) const;
  void step(bool forward = true, bool skipErased = true);
  // Moves to the position of the entity or id; false when the list holds none.
  bool seekEntity(const QvDbEntity* entity);
  bool seek(const QvDbObjectId& id);

private:
  void skipNullOrErased(bool forward);

  QvArray<QvDbObjectId> m_list;
  std::int64_t m_index = 0;
};

// One tab of a drawing: a page setup bound to the block table record that holds the
// layout's entities, with its name, its tab position, the page's limits, extents and
// insertion base, a UCS and the two ordered lists of the viewports of its block.
class QvDbLayout : public QvDbPlotSettings
{
  QV_DECLARE_MEMBERS(QvDbLayout);
  QV_DECLARE_DB_FACTORY(QvDbLayout);

  QvString getLayoutName() const;
  // In a database the name must be valid (112) and the layout dictionary's entry is
  // renamed with it (113 when another layout has the name).
  virtual void setLayoutName(const QvString& name);
  std::int32_t tabPosition() const;
  // Kept sign-extended from 16 bits.
  virtual void setTabPosition(std::int16_t position);
  QvDbObjectId ownedBlockId() const;
  // The viewport lists fall out of step and are rebuilt from the new block.
  virtual void setOwnedBlockId(const QvDbObjectId& blockId);
  // Puts the layout into the database's layout dictionary (made when missing) under a
  // free name ("Layout %d" while the name is taken), with the tab position of the last
  // entry, and links the layout and the block both ways.
  virtual void addToLayoutDictionary(QvDbDatabase* database, const QvDbObjectId& blockId);
  virtual void setStoredFlag(bool stored);
  bool storedFlag() const;

  QvGePoint2d limitsMin() const;
  QvGePoint2d limitsMax() const;
  // The model layout's limits are LIMMIN/LIMMAX, the current paper layout's PLIMMIN/
  // PLIMMAX, which the layout updater copies back; any other layout keeps its own.
  void setLimitsMin(const QvGePoint2d& point);
  void setLimitsMax(const QvGePoint2d& point);
  QvGePoint3d insertionBase() const;
  void setInsertionBase(const QvGePoint3d& point);
  QvGePoint3d extentsMin() const;
  QvGePoint3d extentsMax() const;
  void setExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum);
  std::uint16_t layoutFlags() const;
  void setLayoutFlags(std::uint16_t flags);
  bool psLtScale() const;
  void setPsLtScale(bool on);
  bool limitsChecking() const;
  void setLimitsChecking(bool on);

  // The UCS: origin and axes, its orthographic type, elevation, base and named UCS.
  void getUcs(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const;
  void setUcs(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis);
  std::int32_t orthoUcsType() const;
  void setOrthoUcsType(std::int16_t type);
  double elevation() const;
  void setElevation(double elevation);
  QvDbObjectId baseUcsId() const;
  void setBaseUcsId(const QvDbObjectId& id);
  QvDbObjectId namedUcsId() const;
  void setNamedUcsId(const QvDbObjectId& id);

  // The overall viewport, or null.
  QvDbObjectId firstViewportId() const;
  // The first id of the activity list, or null.
  QvDbObjectId lastActiveViewportId() const;
  // Moves the viewport to the front of the activity list (5 when it is not in the
  // viewport list); in the current layout its UCS goes to the header.
  void setActiveViewport(const QvDbObjectId& viewportId);
  QvSmartPtr<LayoutVpIter> listViewports() const;
  QvSmartPtr<LayoutVpIter> listViewportsByActivity() const;
  // DXF 68 of a viewport: 0 when off or without layout, 1 for the last active, 2 on for
  // the switched-on viewports by activity up to MAXACTVP, -1 past them.
  static std::int16_t viewportStackNumber(const QvDbEntity* viewport);
  // DXF 69: the one-based position in its layout's viewport list (length + 1 when
  // absent), 0 without layout.
  static std::int16_t viewportListNumber(const QvDbEntity* viewport);
  // A new viewport of the block, on its first close: it joins both lists (second in
  // activity) when they are in step; one already listed stays where it is.
  static void noteViewportAdded(const QvDbEntity* viewport);
  // The list operations change the lists without undo and need read access only.
  void ensureListsInStep() const;
  void resetViewportLists() const;
  void rebuildListsFromBlock() const;
  const QvArray<QvDbObjectId>& viewportIds() const;
  const QvArray<QvDbObjectId>& activityIds() const;

  // The header values of model space (LIMMAX, INSBASE, EXTMIN, EXTMAX, LIMCHECK) or of
  // paper space (PLIMMAX, PINSBASE, PEXTMIN, PEXTMAX, PSLTSCALE, PLIMCHECK) of the
  // layout's database become the layout's.
  void takeModelSpaceSettings();
  void takePaperSpaceSettings();

  // The sheet on paper-space coordinates, from the plot settings: the paper and the
  // printable area inside its margins, each lower-left, upper-left, upper-right,
  // lower-right at Z 0. The plot origin, shifted by the paper image origin, lies at
  // (0, 0); lengths are divided by the plot scale and, on an inch page, by 25.4.
  void computePaperRectangles(QvGePoint3d paper[4], QvGePoint3d printable[4]) const;
  // The sheet's height (its width when turned a quarter) per unit of the limits'
  // height; 0 for limits without height.
  double paperToLimitsScale() const;
  // No traits; the layout draws itself as a regular drawable.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // The sheet: the paper filled in the context's background colour with its border and
  // the printable rectangle; nothing while measuring extents, plotting or outside a
  // database context, nor for an unknown plot type.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The model layout: its limits; a paper layout: the switched-on floating viewports,
  // else its limits when it has no floating viewport; with nothing to measure the
  // default sheet (297 x 210, or 11 x 8.5 on an imperial drawing). eInvalidExtents
  // outside a database.
  int geometricExtents(QvGeExtents3d& extents) const override;

  // The viewport lists from the VX table of a drawing of R2000 or older: the records in
  // table order, the activity from the current record along its chain, the rest in
  // table order. Any failure leaves the lists reset.
  void rebuildListsFromVXTable(QvDbDatabase* database) const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The plot settings' section, then "AcDbLayout".
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // A clone placed into a dictionary takes a free name there as addToLayoutDictionary
  // does and the tab position of the last entry; other owners as for every object.
  void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping) override;

  QvDbLayoutImpl* layoutImpl() const { return static_cast<QvDbLayoutImpl*>(objectImpl()); }

protected:
  explicit QvDbLayout(QvDbObjectImpl* impl)
      : QvDbPlotSettings(impl)
  {
  }

private:
  void setLayoutFlag(std::uint16_t bit, bool on);
  // Puts the layout into the dictionary under its name, or "Layout %d" counting up from
  // the entry count while that is taken, and gives it the last tab position.
  void enterFreeName(QvDbDatabase* database, QvDbDictionary* dictionary);
  // 0 for a layout outside a database or of any other block, 1 for "*Model_Space", 2 for
  // the paper-space record.
  int headerSide() const;
};

// The viewport of the id opened in the mode; any other object throws "Not that kind of
// class".
QvSmartPtr<QvDbViewport> openViewportOrThrow(const QvDbObjectId& id, int mode);
// The file name of the paper-space block: "$PAPER_SPACE" up to R12, else "*Paper_Space".
QvString paperSpaceBlockName(int version);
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

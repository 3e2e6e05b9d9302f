#pragma once
#include "database/core/QvDbEntity.h"
#include "database/tables/QvViInfo.h"
#include "geometry/QvGeVector2d.h"
#include "runtime/QvArray.h"

#include <cstdint>

// Bits of a viewport's status flags. Bits this system gives no meaning (0x8000 and
// 0x80000 of the default among them) are kept as filed.
enum QvDbViewportStatus : std::uint32_t
{
  kViewportPerspective = 0x1,
  kViewportFrontClip = 0x2,
  kViewportBackClip = 0x4,
  kViewportUcsFollow = 0x8,
  kViewportFrontClipOffEye = 0x10,
  kViewportUcsIconVisible = 0x20,
  kViewportUcsIconAtOrigin = 0x40,
  kViewportFastZoom = 0x80,
  kViewportSnap = 0x100,
  kViewportGrid = 0x200,
  kViewportIsometricSnap = 0x400,
  kViewportHiddenPlot = 0x800,
  kViewportNonRectClip = 0x10000,
  kViewportOff = 0x20000,
  kViewportDefaultStatus = 0x88060,
};

// The highest render mode (DXF group 281) a viewport may have: 6, flat shaded with edges.
inline constexpr std::uint8_t kViewportHighestRenderMode = 6;

// The record of a viewport: the model-space view it shows with its UCS, then its place
// on the sheet and its own settings.
class QvDbViewportImpl : public QvDbEntityImpl, public QvViInfo
{
public:
  // Width and height above 0, snap spacing not below 1e-13, the overall viewport on
  // layer "0", a saved UCS with two axes; each finding reported and, when repairing, set.
  void audit(QvDbAuditInfo* info) override;
  // Older releases keep the view in the "MVIEW" extended data and the newer fields in
  // the round-trip xrecord; reading takes both back out.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  QvDbObjectId shadePlotObjectId;
  // The R13 to R2000 viewport-entity-header record standing for the viewport.
  QvDbObjectId headerRecordId;
  QvGePoint3d center;
  double width = 0.0;
  double height = 0.0;
  QvGePoint2d snapBase;
  QvGeVector2d snapSpacing{0.5, 0.5};
  QvGeVector2d gridSpacing{0.0, 0.0};
  double snapAngle = 0.0;
  std::int16_t circleSides = 100;
  QvArray<QvDbObjectId> frozenLayers;
  QvDbObjectId clipEntityId;
  std::uint32_t status = kViewportDefaultStatus;
  QvString plotStyleSheet;
  std::uint8_t ucsSavedWithViewport = 1;
  // Only filed.
  std::uint8_t ucsIconFlag = 0;
  std::int16_t snapIsoPair = 0;
  // The numbers a DXF file gave (groups 68 and 69), -1 when none: the layout rebuilds
  // its lists in file order from them.
  std::int16_t storedStatusNumber = -1;
  std::int16_t storedListNumber = -1;
  std::int16_t shadePlotMode = 0;
  // A value the view protocol puts and reads back; never filed.
  std::uint32_t transientTag = 0;
};

// The paper-space VIEWPORT entity: a rectangle of a paper layout through which a view of
// model space is shown. The first viewport of a layout is its overall viewport, which
// stands for the sheet. Getters check read access; setters check write access and store
// the value as given unless said otherwise.
class QvDbViewport : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbViewport);
  QV_DECLARE_DB_FACTORY(QvDbViewport);

public:
  QvGePoint3d paperCenter() const;
  void setPaperCenter(const QvGePoint3d& center);
  double paperWidth() const;
  void setPaperWidth(double width);
  double paperHeight() const;
  void setPaperHeight(double height);

  // Switching asks for write access only when the state changes.
  bool isSwitchedOn() const;
  void switchOn();
  void switchOff();

  QvGePoint3d modelTarget() const;
  void setModelTarget(const QvGePoint3d& target);
  QvGeVector3d viewingDirection() const;
  void setViewingDirection(const QvGeVector3d& direction);
  double modelViewHeight() const;
  void setModelViewHeight(double height);
  QvGePoint2d modelViewCenter() const;
  void setModelViewCenter(const QvGePoint2d& center);
  double twistAngle() const;
  void setTwistAngle(double angle);
  double lensLength() const;
  void setLensLength(double length);
  double frontClipDistance() const;
  void setFrontClipDistance(double distance);
  double backClipDistance() const;
  void setBackClipDistance(double distance);

  bool hasPerspective() const;
  void enablePerspective();
  void disablePerspective();
  bool hasFrontClipping() const;
  void enableFrontClipping();
  void disableFrontClipping();
  bool hasBackClipping() const;
  void enableBackClipping();
  void disableBackClipping();
  bool followsUcs() const;
  void enableUcsFollow();
  void disableUcsFollow();
  // True while bit 0x10 is clear.
  bool frontClipAtEye() const;
  void putFrontClipAtEye();
  void putFrontClipOffEye();
  bool showsUcsIcon() const;
  void showUcsIcon();
  void hideUcsIcon();
  bool ucsIconAtOrigin() const;
  void putUcsIconAtOrigin();
  void putUcsIconAtCorner();
  bool hasFastZoom() const;
  void enableFastZoom();
  void disableFastZoom();
  bool snapActive() const;
  void activateSnap();
  void deactivateSnap();
  bool gridShown() const;
  void showGrid();
  void hideGrid();
  bool isometricSnap() const;
  void enableIsometricSnap();
  void disableIsometricSnap();
  bool hiddenPlot() const;
  void enableHiddenPlot();
  void disableHiddenPlot();
  // Switched off only by clearing the clip entity.
  bool nonRectClipping() const;
  void enableNonRectClipping();
  std::uint32_t statusFlags() const;

  std::int16_t circleSides() const;
  void setCircleSides(std::int16_t sides);
  double snapAngle() const;
  void setSnapAngle(double angle);
  QvGePoint2d snapBase() const;
  void setSnapBase(const QvGePoint2d& base);
  QvGeVector2d snapSpacing() const;
  // Either component below 1e-13 throws eInvalidInput before the write check.
  void setSnapSpacing(const QvGeVector2d& spacing);
  QvGeVector2d gridSpacing() const;
  void setGridSpacing(const QvGeVector2d& spacing);
  std::int16_t snapIsoPair() const;
  void setSnapIsoPair(std::int16_t pair);
  std::uint8_t renderMode() const;
  // A mode above 6 is stored as 0.
  void setRenderMode(std::uint8_t mode);
  QvString plotStyleSheet() const;
  void setPlotStyleSheet(const QvString& name);
  std::int16_t shadePlotMode() const;
  void setShadePlotMode(std::int16_t mode);

  bool ucsSavedWithViewport() const;
  void setUcsSavedWithViewport(bool saved);
  double ucsElevation() const;
  void setUcsElevation(double elevation);
  QvDbObjectId namedUcsId() const;
  QvDbObjectId baseUcsId() const;
  void ucsAxes(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis) const;
  // Unit copies of the axes, which must be perpendicular (eInvalidAxis before the write
  // check); the named and base UCS and the orthographic type are cleared.
  void setUcsAxes(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis);
  // The stored type; true when it is 1 to 6 and relative to the base UCS of the
  // viewport's space (PUCSBASE for list number below 2, else UCSBASE). The viewport's
  // own database counts before the one given.
  bool orthoUcsType(std::int32_t& type, QvDbDatabase* database = nullptr) const;
  // The orthographic UCS of the type relative to PUCSBASE for the overall viewport, else
  // to UCSBASE, which becomes the base UCS.
  void setOrthoUcs(std::int32_t type, QvDbDatabase* database = nullptr);
  // The UCS of a UCS record, which becomes the named UCS.
  void setNamedUcs(const QvDbObjectId& ucsId);

  // The entity whose outline clips the viewport; setting one makes the viewport its
  // persistent reactor and switches non-rectangular clipping on, the null id off.
  QvDbObjectId clipEntityId() const;
  void setClipEntityId(const QvDbObjectId& id);

  // Appends the ids not frozen yet, in the given order.
  void freezeLayers(const QvArray<QvDbObjectId>& layerIds);
  void thawAllLayers();
  bool isLayerFrozen(const QvDbObjectId& layerId) const;
  // Appends the frozen layers to the array, keeping what it holds.
  void frozenLayerList(QvArray<QvDbObjectId>& layerIds) const;

  // Both need read access only; the tag is not filed and takes no undo record.
  std::uint32_t transientTag() const;
  void setTransientTag(std::uint32_t tag) const;

  // The number by activity in its layout (DXF 68): 0 when switched off or outside a
  // layout, 1 for the last active viewport, then 2, 3 ... up to MAXACTVP, -1 beyond.
  std::int16_t statusNumber() const;
  // The one-based position in its layout's viewport list (DXF 69); 0 outside a layout.
  std::int16_t listNumber() const;
  // The numbers a DXF file gave, -1 when none.
  std::int16_t storedStatusNumber() const;
  std::int16_t storedListNumber() const;
  // The UCS of the viewport, opened for write, becomes the header's: PUCS* and
  // PELEVATION for the overall viewport, which also gives it to its layout; UCS* and
  // ELEVATION for a floating one, whose UCS-following neighbours turn to the plan view
  // of the new UCS.
  void syncUcsToHeader(bool paperSpace);
  // Whether the viewport is the first of its layout, the one standing for the sheet.
  bool isOverallViewport() const;
  // The layout of the owning block; null without owner or layout.
  QvDbObjectId layoutIdOfOwner() const;

  // The sheet size and spacings of a new viewport for the database's MEASUREMENT (the
  // viewport's own database when none is given; eNoDatabase without either).
  void setDefaultsFromDatabase(QvDbDatabase* database = nullptr);

  // The border on the sheet: one polygon at Z 0 in the Continuous linetype, never
  // filled; nothing for the overall viewport or a viewport clipped by an entity.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The rectangle at the centre's Z; eNullExtents for the overall viewport.
  int geometricExtents(QvGeExtents3d& extents) const override;
  // Moves the centre and scales width and height; eInvalidInput for a matrix that
  // flattens the rectangle. The model view stays.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // On its first close a new viewport joins its layout's lists; a changed one that is
  // the active viewport of the shown paper layout pushes its UCS into the header, and
  // its erased state goes to its clip entity.
  void closeHook() override;
  // The viewport follows its clip entity's outline and erased state.
  void watchChanged(const QvDbObject* object) override;
  void watchEraseChanged(const QvDbObject* object, bool erased) override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

  QvDbViewportImpl* viewportImpl() const { return static_cast<QvDbViewportImpl*>(objectImpl()); }

protected:
  explicit QvDbViewport(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  bool readDxfR12Group(int code, QvDbDxfFiler* filer) override;

private:
  QvDbViewportImpl* impl() const { return viewportImpl(); }
  bool statusBit(std::uint32_t bit) const;
  void setStatusBit(std::uint32_t bit, bool on);
  template <class T>
  T readField(T QvDbViewportImpl::*field) const;
  template <class T>
  void writeField(T QvDbViewportImpl::*field, const T& value);
  QvDbDatabase* databaseOr(QvDbDatabase* fallback) const;
  void followClipBoundary(const QvDbEntity* boundary);
};

// Reads the round trip of a viewport read from a file of an older release: the "MVIEW"
// extended data and the sections of the round-trip xrecord. DXF loads run it once the
// whole file is read.
void readViewportRoundTrip(QvDbViewport* viewport);

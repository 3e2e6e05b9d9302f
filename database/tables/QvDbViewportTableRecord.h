#pragma once
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "geometry/QvGeVector2d.h"

// View-mode bit of VPORT records: the view follows UCS changes.
inline constexpr std::uint8_t kViewUcsFollow = 0x8;

// Bits of the VPORT record's UCS icon setting (DXF 74).
enum QvDbUcsIconFlag : std::uint8_t
{
  kUcsIconVisible = 0x1,
  kUcsIconAtOrigin = 0x2,
};

class QvDbViewportTableRecordImpl : public QvDbAbstractViewTableRecordImpl
{
public:
  // The viewport's corners on the display, each coordinate in [0, 1].
  QvGePoint2d lowerLeft = QvGePoint2d::originPoint;
  QvGePoint2d upperRight{1.0, 1.0};
  QvGePoint2d snapBase = QvGePoint2d::originPoint;
  QvGeVector2d snapSpacing{0.5, 0.5};
  QvGeVector2d gridSpacing{0.5, 0.5};
  double snapAngle = 0.0;
  std::int16_t snapIsoPair = 0;
  std::int16_t circleSides = 1000;
  bool gridOn = false;
  bool snapOn = false;
  bool isometricSnap = false;
  bool fastZoom = true;
  std::uint8_t ucsIconFlags = kUcsIconVisible | kUcsIconAtOrigin;
  // Grid display flags (DXF 60).
  std::uint16_t gridFlags = 0;
  // A tag of the running session; never filed.
  std::uint32_t transientTag = 0;
};

// A tiled model-space viewport; the records named "*Active" make up the current
// configuration.
class QvDbViewportTableRecord : public QvDbAbstractViewTableRecord
{
  QV_DECLARE_MEMBERS(QvDbViewportTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbViewportTableRecord);

  // The view of a new drawing for the measurement system (0 imperial, else metric).
  void setDefaults(int measurement);

  QvGePoint2d screenLowerLeft() const;
  // Each coordinate must lie in [0, 1], else eInvalidInput.
  void setScreenLowerLeft(const QvGePoint2d& corner);
  QvGePoint2d screenUpperRight() const;
  void setScreenUpperRight(const QvGePoint2d& corner);
  bool ucsFollow() const;
  void setUcsFollow(bool on);
  std::int16_t circleSides() const;
  void setCircleSides(std::int16_t sides);
  bool fastZoom() const;
  void setFastZoom(bool on);
  bool ucsIconVisible() const;
  void setUcsIconVisible(bool on);
  bool ucsIconAtOrigin() const;
  void setUcsIconAtOrigin(bool on);
  bool gridShown() const;
  void setGridShown(bool on);
  QvGeVector2d gridSpacing() const;
  void setGridSpacing(const QvGeVector2d& spacing);
  bool snapActive() const;
  void setSnapActive(bool on);
  bool isometricSnap() const;
  void setIsometricSnap(bool on);
  double snapRotation() const;
  void setSnapRotation(double angle);
  QvGePoint2d snapBasePoint() const;
  void setSnapBasePoint(const QvGePoint2d& base);
  QvGeVector2d snapSpacing() const;
  // Each component must be at least 1e-13, else eInvalidInput.
  void setSnapSpacing(const QvGeVector2d& spacing);
  std::int16_t snapIsoPair() const;
  void setSnapIsoPair(std::int16_t pair);
  std::uint32_t transientTag() const;
  // Needs only read access: the tag is not part of the drawing.
  void setTransientTag(std::uint32_t tag);

  QV_DECLARE_RECORD_FIELDS_FILING()
  // The record part, then checkCornersFromFile.
  int readDxfData(QvDbDxfFiler* filer) override;

  // A file's corners are brought into [0, 1], and a lower-left corner that is not below
  // and left of the upper-right one gives the whole display; a repair is reported as
  // message 267 to the audit of a recovering load, else to the host.
  void checkCornersFromFile(QvDbFiler* filer);

  QvDbViewportTableRecordImpl* vportImpl() const { return static_cast<QvDbViewportTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbViewportTableRecord(QvDbObjectImpl* impl)
      : QvDbAbstractViewTableRecord(impl)
  {
  }

private:
  template <class T>
  T readVport(T QvDbViewportTableRecordImpl::*field) const;
  template <class T>
  void writeVport(T QvDbViewportTableRecordImpl::*field, const T& value);
  void setFlag(std::uint8_t QvDbViewportTableRecordImpl::*field, std::uint8_t bit, bool on);
};

// A viewport that keeps a UCS of its own gives it to the database: ELEVATION, then the
// model-space UCS (orthographic only when relative to UCSBASE). When that changed the
// UCS, the viewports of the record's table that follow the UCS show it in plan view.
void syncDatabaseUcsFromViewport(QvDbViewportTableRecord* record);

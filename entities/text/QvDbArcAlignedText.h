#pragma once
#include "database/core/QvDbEntity.h"

#include <cstdint>
#include <vector>

// One character of an arc-aligned text placed on its arc, in the arc's own frame (the
// centre at the origin, the arc in the XY plane).
struct ArcCharacterPlacement
{
  QvString text;
  double width = 0.0;
  double advanceX = 0.0;
  double minX = 0.0;
  double angularWidth = 0.0;
  double cornerDistance = 0.0;
  QvGePoint3d position;
  QvGeVector3d baselineDirection;
  bool underlined = false;
  QvGePoint3d underlineStart;
  QvGePoint3d underlineEnd;
};

class QvDbArcAlignedTextImpl : public QvDbEntityImpl
{
public:
  // Releases before R13 have no arc-aligned text: the entities of its drawing take its place.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;

  QvDbObjectId textStyleId;
  // The entity's own font: its name (a typeface, or a shape file when shxFont is set),
  // big font, size (0 takes the text style's fixed height) and width factor.
  QvString fontName;
  QvString bigFontFileName;
  double textSize = 0.0;
  double xScale = 1.0;
  std::int16_t bold = 0;
  std::int16_t italic = 0;
  std::int16_t underlined = 0;
  std::int16_t charset = 0;
  std::int16_t pitchAndFamily = 0;
  std::int16_t shxFont = 0;
  std::int32_t textColor = 256;
  std::int16_t reversedOrder = 0;
  // 1 fit, 2 left, 3 right, 4 center.
  std::int16_t alignment = 1;
  // 1: the text stands outside the arc; other values inside.
  std::int16_t side = 1;
  std::int16_t wizardFlag = 0;
  // 2: counter-clockwise from the start angle; other values clockwise from the end.
  std::int16_t direction = 1;
  QvString contents;
  double offsetFromArc = 0.0;
  double rightOffset = 0.0;
  double leftOffset = 0.0;
  QvGePoint3d center;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
  double characterSpacing = 0.0;
  // The placed characters; never filed, emptied by every change.
  std::vector<ArcCharacterPlacement> layoutCache;
  QvDbObjectId arcId;
};

// Text whose characters stand one by one along a circular arc ("ARCALIGNEDTEXT"), each
// turned to follow it, outside or inside the arc, clockwise or counter-clockwise, fitted
// between the arc's ends or aligned to one end or the middle. Tied to an arc entity it
// follows the arc's changes; erasing the arc cuts the tie. A baseline radius of 0 or
// less, or sizes and angles that are no numbers, draw nothing.
class QvDbArcAlignedText : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbArcAlignedText);
  QV_DECLARE_DB_FACTORY(QvDbArcAlignedText);
  QV_DECLARE_ENTITY_FIELDS_FILING()

  static QvSmartPtr<QvDbArcAlignedText> instantiate();

  QvString contents() const;
  void setContents(const QvString& contents);
  QvGePoint3d center() const;
  double radius() const;
  double startAngle() const;
  double endAngle() const;
  // Setting an arc id ties the text to that arc (eNotThatKindOfClass for another
  // object): it copies the arc's geometry and follows its changes.
  QvDbObjectId arcId() const;
  void setArcId(const QvDbObjectId& arcId);
  // The characters placed by the last drawing; empty until drawn after a change.
  const std::vector<ArcCharacterPlacement>& placedCharacters() const;

  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // eCannotScaleNonUniformly for a matrix that does not keep shapes; the angles stay.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  void watchChanged(const QvDbObject* object) override;
  void watchEraseChanged(const QvDbObject* object, bool erased) override;

  QvDbArcAlignedTextImpl* impl() const { return static_cast<QvDbArcAlignedTextImpl*>(objectImpl()); }

protected:
  explicit QvDbArcAlignedText(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  void copyArc(const QvDbObjectId& arcId);
};

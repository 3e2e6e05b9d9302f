#pragma once
#include "database/core/QvDxfGroup.h"
#include "entities/QvDbPlanarFields.h"
#include "graphics/gi/QvGiTextStyle.h"

class QvGePlane;

// The box of a text's measured string in its own unrotated frame, with the sizes taken
// the way the text's mirroring reads them.
struct QvDbTextBox
{
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  double heightExtent = 0.0;
  double widthExtent = 0.0;
};

class QvDbTextImpl : public QvDbPlanarImpl<>
{
public:
  // The style, a null id taken as the database's "Standard" (kept).
  QvDbObjectId resolvedTextStyle();
  // The string alignment and measuring use: the contents.
  virtual QvString measuredString() const { return contents; }

  // One group of the text's fields in the DXF form (see QvDbText.cpp): the "AcDbText"
  // groups 1 to 210, in R12 files each coordinate apart and the elevation; false for any
  // other group. Points are kept apart until finishDxfPoints or finishDxfR12Points.
  bool readDxfTextGroup(int code, QvDbDxfFiler* filer, QvDxfForm form);
  // The style of group 7, as readDxfTextStyleName reads it.
  void readDxfStyleName(QvDbDxfFiler* filer);
  // The "AcDbText" subclass of the current form; false when its marker is absent.
  bool readDxfTextPart(QvDbDxfFiler* filer);
  // The text's fields in the DXF form: in the current form the "AcDbText" subclass that
  // every text class writes; in R12 the groups up to the alignment point and normal, the
  // vertical mode left to the class, whose group differs.
  void writeDxfText(QvDbDxfFiler* filer, QvDxfForm form);
  // After the R12 groups: the normal when one was given, the points, the elevation of
  // group 38 unless a z was given or 38 is 0.
  void finishDxfR12Points();
  // The current form's points into the plane: the last z read is the elevation.
  void finishDxfPoints();
  // A height not above 0 becomes TEXTSIZE.
  void applyDefaultHeight();
  // A justified text read from a DXF file is placed again from its alignment point once
  // the file is read, when the filer's loader defers such work; each class calls it when
  // its groups are read, and the text is queued once.
  void justifyAfterDxfLoad(QvDbDxfFiler* filer);

  // The drawing style of the record at the text's size, width, slant and mirroring.
  QvGiTextStyle drawingStyle();
  // Recomputes the insertion point (and for aligned and fit text the rotation, height or
  // width factor) from the alignment point and the measured string. eNoDatabase without
  // the given database or an own one.
  void adjustAlignment(QvDbDatabase* database);
  // The contents as the filer stores them: for a file filer before AC1021 the narrow form
  // with the style's big font (see narrowContents), else as they are.
  QvString fileContents(const QvDbFiler* filer);
  // The big-font file of the style (a null style taken as "Standard").
  QvString bigFontOfStyle();
  // The string's box in the text's frame, mirrored sizes negated.
  QvDbTextBox measureBox(const QvString& text);
  // The corners of the string's box in world coordinates: top left, top right, bottom
  // left, bottom right.
  QvGePoint3dArray boundingPoints(const QvString& text);
  // The text's plane, position, direction and size follow the matrix; a mirroring
  // matrix turns the text over when mirrorText is set, else keeps it readable.
  // eCannotScaleNonUniformly, with nothing changed, when the matrix leaves the text no
  // finite size.
  int transformBy(const QvGeMatrix4x4& matrix, bool mirrorText);
  // The string in the style's fonts at the insertion point, turned by the rotation; an
  // extents draw gets the box of its bounding points. The fields of fieldText (the same
  // string with its field markers; empty for none) show on grey boxes under it.
  void drawText(QvGiWorldDraw* worldDraw, const QvString& text, const QvString& fieldText = QvString());
  // Height, width factor, oblique angle and style, then the normal.
  void audit(QvDbAuditInfo* info) override;

  QvDbObjectId textStyleId;
  std::uint8_t generationFlags = 0;
  double elevation = 0.0;
  // In the plane of the normal.
  QvGePoint2d position;
  QvGePoint2d alignmentPoint;
  std::uint8_t horizontalMode = 0;
  std::uint8_t verticalMode = 0;
  double height = 1.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  double obliqueAngle = 0.0;
  QvString contents;

  // Read state of DXF points.
  QvGePoint3d dxfPosition;
  QvGePoint3d dxfAlignment;
  double dxfElevation = 0.0;
  double dxfLastZ = 0.0;
  bool dxfZGiven = false;
  QvGeVector3d dxfNormal;
  // Queued to be justified after the DXF load that reads it.
  bool justifyQueued = false;

private:
  QvDbDatabase* measuringDatabase(QvDbDatabase* given);
};

// The TEXT entity: one line of text in the plane of its normal, with a height, rotation,
// width factor, oblique angle, text style, mirroring and a justification whose alignment
// point gives the insertion point.
class QvDbText : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbText);
  QV_DECLARE_DB_FACTORY(QvDbText);

public:
  static QvSmartPtr<QvDbText> instantiate() { return instantiateEntity<QvDbText>(); }

  QV_DECLARE_CHECKED_FIELDS_FILING()

  // World coordinates.
  QvGePoint3d positionPoint() const;
  void putPosition(const QvGePoint3d& point);
  QvGePoint3d alignmentPoint() const;
  void putAlignmentPoint(const QvGePoint3d& point);
  QvGeVector3d normal() const;
  // eInvalidInput for a vector without length; stored unit. The points keep their plane
  // coordinates.
  void putNormal(const QvGeVector3d& normal);
  double thickness() const;
  void putThickness(double thickness);
  double height() const;
  void putHeight(double height);
  double rotation() const;
  void putRotation(double rotation);
  double widthFactor() const;
  void putWidthFactor(double factor);
  double obliqueAngle() const;
  // Reduced into [-pi, pi); eInvalidInput beyond 85 degrees either way.
  void putObliqueAngle(double angle);
  bool isMirroredInX() const;
  void putMirroredInX(bool on);
  bool isMirroredInY() const;
  void putMirroredInY(bool on);
  // 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit.
  std::uint8_t horizontalMode() const;
  void putHorizontalMode(std::uint8_t mode);
  // 0 baseline, 1 bottom, 2 middle, 3 top.
  std::uint8_t verticalMode() const;
  void putVerticalMode(std::uint8_t mode);
  QvString textString() const;
  void putTextString(const QvString& text);
  // A null style becomes the database's "Standard" (kept).
  QvDbObjectId textStyle() const;
  // A text without a database takes the style's.
  void putTextStyle(const QvDbObjectId& style);
  // The insertion point from the alignment point, the justification and the measured
  // string; the database given, else the text's own, measures.
  void adjustAlignment(QvDbDatabase* database = nullptr);
  // The corners of the measured box: top left, top right, bottom left, bottom right.
  void getBoundingPoints(QvGePoint3dArray& points) const;
  // The plane through the insertion point with the text's normal.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // A plain text field attached or detached leaves its composed text as the contents.
  QvDbObjectId attachField(const QvString& propertyName, QvDbField* field) override;
  int detachField(const QvDbObjectId& fieldId) override;

  bool isPlanar() const override { return true; }
  // The contents in the style's fonts at the insertion point, turned by the rotation.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  bool drawsAsPixelWhenTiny() const override { return true; }
  // eCannotScaleNonUniformly for a matrix that is not conformal; mirrored text turns over
  // only under MIRRTEXT (always without a database).
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // A clone transformed with the text turned over by a mirroring matrix, whatever MIRRTEXT.
  int transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const override;

protected:
  explicit QvDbText(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  // A changed text is justified again when it closes outside undo, erase and save, and
  // takes the text of its "TEXT" field as its contents.
  void closeHook() override;
  // One R12 group of the text's fields or of the entity part; the vertical mode is the
  // class's.
  bool readTextR12Group(int code, QvDbDxfFiler* filer);
  // The entity part and the text's fields in the R12 form, without the vertical mode.
  void writeTextR12Data(QvDbDxfFiler* filer) const;

  QvDbTextImpl* impl() const { return static_cast<QvDbTextImpl*>(objectImpl()); }
};

// The text style of a group 7 read for the entity: the record of the name in the
// entity's database (else the filer's; eNoDatabase without either); a name the table
// lacks keeps the style and is reported to a recovering load's audit.
void readDxfTextStyleName(QvDbDxfFiler* filer, const QvDbEntityImpl& entity, QvDbObjectId& styleId);

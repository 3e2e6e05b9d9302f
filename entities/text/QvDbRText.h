#pragma once
#include "database/core/QvDbEntity.h"
#include "entities/text/QvDbMText.h"

#include <cstdint>

// Bits of an RText's flags (DXF 70).
enum QvDbRTextFlag : std::int16_t
{
  // The contents are no file name: the entity shows the graphics stored with it.
  kRTextNotFileName = 0x1,
  // Format codes of the text are obeyed; else every character shows as it is.
  kRTextFormatCodes = 0x2,
};

class QvDbRTextImpl : public QvDbEntityImpl
{
public:
  QvDbObjectId textStyleId;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvGePoint3d position;
  double rotation = 0.0;
  double height = 0.2;
  std::int16_t flags = 0;
  QvString contents;
  // The shown text laid out as an MText at the entity's place; never filed, made anew
  // after a change.
  QvSmartPtr<QvDbMText> shownText;

  // R14 and older hold no RText: its exploded pieces take its place and identity.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
};

// Reactive text ("RTEXT"): it shows the text of the file its contents name, laid out as
// MText with its top left corner at its position, turned by its rotation, in its height
// (the text style's size for a height of 0) and text style. The file's text is never
// filed. A file that is missing, no regular file, unreadable or larger than
// kRTextLargestFile shows "RTEXT: file open error" instead.
class QvDbRText : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbRText);
  QV_DECLARE_DB_FACTORY(QvDbRText);
  QV_DECLARE_ENTITY_FIELDS_FILING()

  static QvSmartPtr<QvDbRText> instantiate();

  QvGePoint3d position() const;
  void setPosition(const QvGePoint3d& point);
  QvGeVector3d normal() const;
  // eInvalidInput for a vector without length; stored unit.
  void setNormal(const QvGeVector3d& normal);
  double rotation() const;
  void setRotation(double angle);
  double height() const;
  void setHeight(double height);
  std::int16_t flags() const;
  void setFlags(std::int16_t flags);
  QvString contents() const;
  void setContents(const QvString& contents);
  // A null style becomes the database's "Standard" (kept).
  QvDbObjectId textStyle() const;
  void setTextStyle(const QvDbObjectId& style);

  // The text shown: empty when the contents are no file name, else the file's text or
  // the error text.
  QvString displayText() const;

  // The laid-out text, or with kRTextNotFileName the stored graphics.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // Position and normal follow the matrix, the height its scale; the rotation stays.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // After an edit the layout is made anew and the stored graphics, which no longer
  // match, are dropped (kept while an undo runs or the drawing is being saved).
  void closeHook() override;

  QvDbRTextImpl* impl() const { return static_cast<QvDbRTextImpl*>(objectImpl()); }

protected:
  explicit QvDbRText(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  // The shown text laid out in the drawing (the entity's, else the given one).
  QvDbMText* shownText(QvDbDatabase* drawing) const;
  void changed();
};

// Files larger than this many bytes are not shown.
inline constexpr std::int64_t kRTextLargestFile = 1 << 20;

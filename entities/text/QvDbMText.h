#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbEntity.h"
#include "database/text/QvMTextIterator.h"
#include "database/text/QvMTextLayout.h"
#include "geometry/QvGeArrays.h"
#include "runtime/QvAnsiString.h"

#include <cstdint>
#include <vector>

class QvDbAuditInfo;

// The record of an MText: the block of text, its frame and its look, then the cache of
// its layout, which every change and every read empties.
class QvDbMTextImpl : public QvDbEntityImpl
{
public:
  void audit(QvDbAuditInfo* info) override;
  // Older releases keep line spacing and the background in the "ACAD" extended data, and
  // the contents from before their paragraph formatting was flattened in an
  // "ACAD_MTEXT_RT" xrecord, which reading takes back while the flattened text is unedited.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // The style, a null id taken as the database's "Standard" (kept).
  QvDbObjectId resolvedTextStyle();
  // What the layout reads of the record, the text in the colour of the entity; the
  // drawing it is measured in gives the code page, and its "Standard" style for none.
  QvMTextLayoutInput layoutInput(const QvDbDatabase* drawing) const;
  // The line-spacing and background sections of the "ACAD" extended data, cut out;
  // only the first of each kind applies.
  void readRoundTripSections();
  void readContentsRecord(QvDbObject* object);
  // Contents with tabs or paragraph codes are flattened, and what they were goes into
  // the "ACAD_MTEXT_RT" xrecord with the checksum of the flattened text.
  void writeContentsRecord(QvDbObject* object);

  QvDbObjectId textStyleId;
  double width = 0.0;
  double definedHeight = 0.0;
  double textHeight = 0.0;
  double lineSpacingFactor = 1.0;
  QvGePoint3d location;
  QvGeVector3d xDirection = QvGeVector3d::xAxisVector;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvString contents;
  double actualHeight = 0.0;
  double actualWidth = 0.0;
  std::int16_t lineSpacingStyle = 1;
  std::uint8_t attachment = 1;
  std::uint8_t drawingDirection = 1;
  std::uint8_t backgroundFlags = 0;
  double backgroundScaleFactor = 1.5;
  QvCmColor backgroundColor;
  std::int32_t backgroundTransparency = 0;
  // Laid out without reading format codes, for text that holds none (never filed).
  bool wordsOnly = false;
  // The laid-out runs in the MText's own frame; never filed.
  std::vector<QvMTextPlacedFragment> fragmentCache;
};

// The MTEXT entity: multi-line text with inline format codes, placed by an insertion
// point and an attachment point (1 to 9: rows top, middle, bottom; columns left, center,
// right) inside a reference rectangle on the plane of its normal.
class QvDbMText : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbMText);
  QV_DECLARE_DB_FACTORY(QvDbMText);

public:
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvGePoint3d locationPoint() const;
  void putLocation(const QvGePoint3d& point);
  QvGeVector3d normalVector() const;
  // A vector not longer than 1e-10 throws eInvalidInput.
  void putNormal(const QvGeVector3d& normal);
  QvGeVector3d xDirectionVector() const;
  void putDirection(const QvGeVector3d& direction);
  // The direction of the angle from the X axis of the normal's plane.
  void putRotation(double angle);
  double width() const;
  void putWidth(double width);
  double textHeight() const;
  void putTextHeight(double height);
  // A null style is taken as the database's "Standard" and kept.
  QvDbObjectId textStyle();
  // An MText without a database yet takes the style's.
  void putTextStyle(const QvDbObjectId& styleId);
  std::uint8_t attachment() const;
  void putAttachment(std::uint8_t attachment);
  // 0 left, 1 center, 2 right.
  int horizontalMode() const;
  // Another mode throws eNotApplicable.
  void putHorizontalMode(int mode);
  // 1 bottom, 2 middle, 3 top.
  int verticalMode() const;
  void putVerticalMode(int mode);
  std::uint8_t drawingDirection() const;
  QvString contents() const;
  // Answers the length in characters.
  int putContents(const QvString& contents);
  double lineSpacingFactor() const;
  std::int16_t lineSpacingStyle() const;
  std::uint8_t backgroundFlags() const;
  double backgroundScaleFactor() const;
  QvCmColor backgroundColor() const;
  double definedHeight() const;
  // The measured size: as the file gave it until the MText is laid out (drawn or its
  // extents taken), then as the layout measured it.
  double actualWidth() const;
  double actualHeight() const;

  // Lays the text out, when no layout is cached, through a context over its database,
  // which writes back the measured size.
  void computeActualSize() const;
  // The corners of the frame in the world, in the text's own directions: top left, top
  // right, bottom left, bottom right. Its width is the reference width (the measured one
  // when that is 0) and its height the measured height; text that runs down in columns
  // swaps the two.
  QvGePoint3dArray frameCornerPoints() const;
  // The box of the frame's corners, whatever the glyphs cover.
  int geometricExtents(QvGeExtents3d& extents) const override;

  // The background mask first when the MText has one (in the extents it stands for the
  // whole MText), then the runs of the layout, each in its fonts, colour and size, with
  // their underlines and overlines, turned into the MText's plane and direction at its
  // location.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  bool drawsAsPixelWhenTiny() const override { return true; }
  // What its drawing makes: a text for each run, lines for its under- and overlines,
  // solids for its background mask.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override { return explodeGeometry(pieces); }

  // Only a matrix that keeps shapes applies; a mirror needs the database's MIRRTEXT, and
  // without a database it throws eNoDatabase before anything changes.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // A plain text field attached leaves its composed text as the contents.
  QvDbObjectId attachField(const QvString& propertyName, QvDbField* field) override;
  int detachField(const QvDbObjectId& fieldId) override;
  // A close after a change of the graphics empties the layout cache; the round trip
  // clears that mark, so the cache of the contents it puts back stays.
  void closeHook() override;

  QvDbMTextImpl* mtextImpl() const { return static_cast<QvDbMTextImpl*>(objectImpl()); }

protected:
  explicit QvDbMText(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvDbMTextImpl* impl() const { return mtextImpl(); }
  // The write check, then the layout cache emptied.
  QvDbMTextImpl* changing();
};

// The narrow form of MText contents in files before R2007: characters below 127 as they
// are, characters in a big font's text in the drawing code page or as "\M+N" escapes of
// the big font's code page, others in the system code page or as "\U+" escapes.
QvAnsiString encodeMTextForCodePage(const QvString& contents, QvDbDatabase* database, const QvDbObjectId& styleId);
// Contents in DXF: one group 1 below 250 characters, else chunks of whole characters and
// escapes, groups 3 and a last group 1; before 2007 in the form of the code page.
void writeDxfMTextContents(QvDbDxfFiler* filer, const QvString& contents, QvDbDatabase* database,
                           const QvDbObjectId& style);

// The checksum of round-trip contents: the sum of each byte, taken as signed, times its
// position from 1.
double mtextRoundTripChecksum(const QvAnsiString& text);

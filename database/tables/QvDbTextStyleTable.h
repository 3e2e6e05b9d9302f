#pragma once
#include "database/dependencies/FileDependencyLink.h"
#include "database/tables/QvDbSymbolTable.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <optional>

// Flag bits of a text style record.
enum QvDbTextStyleFlag : std::uint8_t
{
  kStyleShapeFile = 0x1,
  kStyleVertical = 0x4,
};

// Bits of the text generation flags (DXF 71).
enum QvDbTextGenerationFlag : std::uint8_t
{
  kTextBackwards = 0x2,
  kTextUpsideDown = 0x4,
};

class QvDbTextStyleTableRecordImpl : public QvDbSymbolTableRecordImpl
{
public:
  // 0 leaves the height to each text.
  double textSize = 0.0;
  double xScale = 1.0;
  double obliquingAngle = 0.0;
  std::uint8_t generationFlags = 0;
  double priorSize = 0.2;
  QvString fileName;
  QvString bigFontFileName;
  // The TrueType font the style names, when it names one.
  QvString typeface;
  bool bold = false;
  bool italic = false;
  int charset = 0;
  int pitchAndFamily = 0;
  // The font and big-font files in the database's list of file dependencies.
  FileDependencyLink fontLink{u"Acad:Text"};
  FileDependencyLink bigFontLink{u"Acad:Text"};

  // Gives the links the names the style's files register under (the list follows when
  // updateList is set).
  void linkFontFiles(bool updateList);

  // The fonts the style's names resolved to in its database, kept so that filling a style
  // again does not search again while the names and the database stay the same.
  struct LoadedFonts
  {
    QvGiTextStyle named;
    const QvDbDatabase* database = nullptr;
    QvGiTextStyle loaded;
  };
  std::optional<LoadedFonts> loadedFonts;

  // A shape file that the host finds nowhere is named (its shapes draw nothing), not
  // counted as an error.
  void audit(QvDbAuditInfo* info) override;
};

// A text style: its font files, fixed height, width factor, slant and text generation.
class QvDbTextStyleTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbTextStyleTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbTextStyleTableRecord);

  // The values of a new style of the measurement system (0 imperial, else metric).
  void setDefaults(int measurement);

  bool holdsShapeFile() const;
  void setIsShapeFile(bool shapeFile);
  bool isVertical() const;
  void setVertical(bool vertical);
  bool isBackwards() const;
  void setBackwards(bool backwards);
  bool isUpsideDown() const;
  void setUpsideDown(bool upsideDown);
  double textSize() const;
  void setTextSize(double size);
  double xScale() const;
  // A factor that is not above 0 is not taken.
  void setXScale(double factor);
  double obliquingAngle() const;
  void setObliquingAngle(double angle);
  double priorSize() const;
  void setPriorSize(double size);
  QvString fontFileName() const;
  void assignFontFile(const QvString& fileName);
  QvString bigFontFileName() const;
  void assignBigFontFile(const QvString& fileName);
  void setFont(const QvString& typeface, bool bold, bool italic, int charset, int pitchAndFamily);
  void font(QvString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const;
  // Given text style traits, sets them to this style and answers 0.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // The drawing text style of the record: its fonts (loaded once for its names and kept),
  // size, width factor, obliquing, mirroring, vertical and shape-file flags.
  void fillGiTextStyle(QvGiTextStyle& style) const;

  QV_DECLARE_RECORD_FIELDS_FILING()

  // The fonts are counted at the first close, given back while erased.
  void closeHook() override;
  int erasePermission(bool erasing) const override;
  void handOverHook(QvDbObject* newObject) override;

  QvDbTextStyleTableRecordImpl* styleImpl() const { return static_cast<QvDbTextStyleTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbTextStyleTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }

private:
  void setStyleFlag(std::uint8_t bit, bool on);
  void setGenerationFlag(std::uint8_t bit, bool on);
};

class QvDbTextStyleTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"STYLE"; }
  QvRxClass* recordClass() const override { return QvDbTextStyleTableRecord::classDescriptor(); }
};

// The text style table. Styles that only load a shape file may be unnamed and share
// names: they join the table without the name checks.
class QvDbTextStyleTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbTextStyleTable);
  QV_DECLARE_DB_FACTORY(QvDbTextStyleTable);

  QvDbObjectId add(QvDbSymbolTableRecord* record) override;

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};

// The file a shape-file style names when the host's searches for the drawing find it
// nowhere (its shapes draw nothing); empty for a file found, for any other style and
// while no font services run.
QvString missingShapeFile(const QvDbTextStyleTableRecord& style);
// The message that names such a file: "Shape file %ls not found".
inline constexpr int kMessageShapeFileNotFound = 473;

// Fills the style from the text style record of the id; false, leaving the style as it
// is, when the id opens no text style record.
bool giTextStyleFromRecordId(const QvDbObjectId& id, QvGiTextStyle& style);

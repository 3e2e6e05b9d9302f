#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "database/dependencies/FileDependencyLink.h"
#include "geometry/QvGeVector2d.h"
#include "graphics/gi/QvGiRasterImage.h"

#include <cstdint>

class QvDbRasterImageDefImpl : public QvDbObjectImpl
{
public:
  std::int32_t classVersion = 0;
  QvGeVector2d pixelDimensions{1.0, 1.0};
  // The source file name, counted in the database's list of file dependencies while
  // the definition is live.
  FileDependencyLink fileDependency{u"Acad:Image"};
  bool loaded = true;
  std::uint8_t resolutionUnit = 0;
  QvGeVector2d pixelSize{1.0, 1.0};
  // The image read from the file, held for the images that show it.
  QvSmartPtr<QvGiRasterImage> image;
  // The last attempt to read the file left no image: no further attempt is made until
  // the file name changes.
  bool loadFailed = false;

  // Holds the image and takes its size, resolution unit and pixel size.
  void holdImage(QvGiRasterImage* newImage);
  // Reads the file found for the source file name through the raster services; true
  // when an image is held afterwards. Errors end the attempt quietly.
  bool loadImageFile();
  // The object's checks, then a class version below 128.
  void audit(QvDbAuditInfo* info) override;
  // The name read by the filer: a file's enters the database's list at once, a copy's
  // when the definition first closes.
  void readSourceFileName(const QvString& name, const QvDbFiler* filer);
};

// The definition of a raster image: the image file a drawing's images show, with the
// image's size in pixels, the size of one pixel in drawing units and its resolution
// unit. The image is read on first demand through the raster services.
class QvDbRasterImageDef : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbRasterImageDef);
  QV_DECLARE_DB_FACTORY(QvDbRasterImageDef);

  // Millimetres per resolution unit, for the units images report: unit 0 (none) throws
  // eInvalidInput, unknown units give 1.
  static double millimetresPerUnit(int unit);
  // The name under which the named-objects dictionary keeps the image definitions.
  static constexpr const char16_t* kDictionaryName = u"ACAD_IMAGE_DICT";
  // The id of that dictionary, made when the drawing has none; eNoDatabase without a
  // drawing.
  static QvDbObjectId ensureImageDictionary(QvDbDatabase* database);
  // The id of that dictionary, null when the drawing has none; eNoDatabase without one.
  static QvDbObjectId findImageDictionary(QvDbDatabase* database);

  QvString sourceFileName() const;
  // Makes the name the definition's image file; a name that differs (letter case
  // counts) allows a new attempt to read it.
  void setSourceFileName(const QvString& name);
  QvGeVector2d pixelDimensions() const;
  QvGeVector2d pixelSize() const;
  std::uint8_t resolutionUnit() const;
  bool isLoaded() const;
  // The image, read from its file on first demand while none is held and no attempt
  // failed; null when there is none.
  QvSmartPtr<QvGiRasterImage> acquireImage() const;
  // Holds the image (or none) and takes its size and resolution; recordChange false
  // makes the change without marking the definition modified or recording it for undo.
  void replaceImage(QvGiRasterImage* image, bool recordChange = true);

  // The file name enters the database's list of file dependencies at the first close,
  // leaves it on erase and hand-over and enters again on unerase.
  void closeHook() override;
  int erasePermission(bool erasing) const override;
  void handOverHook(QvDbObject* newObject) override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbRasterImageDefImpl* imageDefImpl() const { return static_cast<QvDbRasterImageDefImpl*>(objectImpl()); }

protected:
  explicit QvDbRasterImageDef(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

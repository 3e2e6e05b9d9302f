#pragma once
#include "objects/images/QvDbRasterImageDef.h"
#include "runtime/QvStreamBuf.h"

class EmbeddedImageDefImpl : public QvDbRasterImageDefImpl
{
public:
  // The file's extension, dot included, as the creator gives it.
  QvString suffix;
  QvSmartPtr<QvStreamBuf> imageData;
};

// An image definition whose picture is held in memory, as an imported package embeds
// it, rather than in a file. Since a drawing refers to images by file name only, the
// bytes are written out beside the drawing when it is saved.
class EmbeddedImageDef : public QvDbRasterImageDef
{
  QV_DECLARE_MEMBERS(EmbeddedImageDef);
  QV_DECLARE_DB_FACTORY(EmbeddedImageDef);

  // Names are tried up to this count of numbers before a save gives up.
  static constexpr int kMaxFileNumber = 10000;
  // Longest file name made, in UTF-16 units.
  static constexpr int kMaxFileNameLength = 1023;

  QvString suffix() const;
  // A suffix that holds a separator or ".." would lead the file out of the drawing's
  // folder: eInvalidInput, and nothing changes.
  void setSuffix(const QvString& suffix);
  QvSmartPtr<QvStreamBuf> imageData() const;
  void setImageData(QvStreamBuf* data);

  // Writes the image bytes to the first free file "image<n><suffix>" in the folder of
  // the drawing path (up to its last "\" or "/"; none without one) and makes that file
  // the source file. Without image data (eNullObjectPointer), with a name too long
  // (eInvalidInput) or no free number below kMaxFileNumber (eCantOpenFile) nothing is
  // written; errors of the file services pass unchanged, and the source file stays.
  void saveBeside(const QvString& drawingPath);

protected:
  explicit EmbeddedImageDef(QvDbObjectImpl* impl)
      : QvDbRasterImageDef(impl)
  {
  }

private:
  EmbeddedImageDefImpl* embeddedImpl() const { return static_cast<EmbeddedImageDefImpl*>(objectImpl()); }
};

#include "objects/images/EmbeddedImageDef.h"

#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"

QV_DEFINE_MEMBERS_WITH(EmbeddedImageDef, QvDbRasterImageDef, u"EmbeddedImageDef", &EmbeddedImageDef::createInstance,
                       QvClassFilingData{})
QV_DEFINE_DB_FACTORY(EmbeddedImageDef, EmbeddedImageDefImpl)

namespace {

// The system services' share mode for a file written by one writer.
constexpr int kShareDenyNone = 0x40;

bool isSeparator(char16_t c)
{
  return c == u'\\' || c == u'/';
}

// A suffix may not lead out of the folder nor cut the name short.
void checkSuffix(const QvString& suffix)
{
  for (int i = 0; i < suffix.length(); ++i)
    if (isSeparator(suffix[i]) || suffix[i] == 0 || (suffix[i] == u'.' && i > 0 && suffix[i - 1] == u'.'))
      throw QvError(eInvalidInput);
}

}

QvString EmbeddedImageDef::suffix() const
{
  requireReadAccess();
  return embeddedImpl()->suffix;
}

void EmbeddedImageDef::setSuffix(const QvString& suffix)
{
  checkSuffix(suffix);
  requireWriteAccess();
  embeddedImpl()->suffix = suffix;
}

QvSmartPtr<QvStreamBuf> EmbeddedImageDef::imageData() const
{
  requireReadAccess();
  return embeddedImpl()->imageData;
}

void EmbeddedImageDef::setImageData(QvStreamBuf* data)
{
  requireWriteAccess();
  embeddedImpl()->imageData = QvSmartPtr<QvStreamBuf>(data);
}

void EmbeddedImageDef::saveBeside(const QvString& drawingPath)
{
  const QvSmartPtr<QvStreamBuf> data = imageData();
  if (!data)
    throw QvError(eNullObjectPointer);
  const QvString suffix = embeddedImpl()->suffix;
  checkSuffix(suffix);
  int folderEnd = 0;
  for (int i = 0; i < drawingPath.length(); ++i)
    if (isSeparator(drawingPath[i]))
      folderEnd = i + 1;
  const QvString folder = drawingPath.firstChars(folderEnd);
  QvDbSystemServices* services = databaseSystemServices();
  if (!services)
    throw QvError(eNotApplicable);

  QvString name;
  for (int n = 0;; ++n) {
    if (n == kMaxFileNumber)
      throw QvError(eCantOpenFile);
    name = folder + u"image" + QvString::format(u"%d", n) + suffix;
    if (name.length() > kMaxFileNameLength)
      throw QvError(eInvalidInput);
    if (!services->canAccessFile(name, GENERIC_READ))
      break;
  }
  // Writable before the file is made, so that a definition that cannot be changed
  // leaves no file behind.
  upgradeFromNotifyForWrite();
  const QvSmartPtr<QvStreamBuf> file = services->openFileStream(name, GENERIC_WRITE, kShareDenyNone, CREATE_NEW);
  data->toStart();
  data->copyRangeTo(file.get(), 0, 0);
  setSourceFileName(name);
  close();
}

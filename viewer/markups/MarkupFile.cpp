#include "viewer/markups/MarkupFile.h"

#include "viewer/markups/MarkupText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString saveMarkupFile(const QString& path, std::string_view text, int codePage)
{
  const std::string bytes = markupTextToBytes(text, codePage);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return file.errorString();
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit())
    return file.errorString();
  return QString();
}

QString loadMarkupFile(const QString& path, std::string& text, int codePage)
{
  QFile file(path);
  if (QFileInfo(path).isDir())
    return QStringLiteral("It is a folder.");
  if (!file.open(QIODevice::ReadOnly))
    return file.errorString();
  if (file.size() > kMaxMarkupFileSize)
    return QStringLiteral("The file is larger than 16 MiB.");
  // The file may have grown since its size was read: one byte more tells.
  const QByteArray bytes = file.read(kMaxMarkupFileSize + 1);
  if (bytes.size() > kMaxMarkupFileSize)
    return QStringLiteral("The file is larger than 16 MiB.");
  if (file.error() != QFileDevice::NoError)
    return file.errorString();
  text = markupBytesToText(std::string_view(bytes.constData(), std::size_t(bytes.size())), codePage);
  return QString();
}

namespace {

// The drawing path with its file name's extension, if any, replaced by the ending. Only
// the file name is cut, so a dot in a folder name never moves the file elsewhere.
QString drawingPathWithEnding(const QString& drawingPath, const QString& ending)
{
  if (drawingPath.isEmpty())
    return QString();
  const QFileInfo drawing(drawingPath);
  const QString name = drawing.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString base = dot > 0 ? name.left(dot) : name;
  const qsizetype slash = drawingPath.size() - name.size();
  return drawingPath.left(slash) + base + ending;
}

} // namespace

QString withMarkupExtension(const QString& path)
{
  return path.endsWith(QStringLiteral(".mrk"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".mrk");
}

QString proposedMarkupPath(const QString& drawingPath)
{
  return drawingPathWithEnding(drawingPath, QStringLiteral(".mrk"));
}

QString mailMarkupPath(const QString& drawingPath)
{
  return drawingPathWithEnding(drawingPath, QStringLiteral("Mail.mrk"));
}

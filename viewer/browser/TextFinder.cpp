#include "viewer/browser/TextFinder.h"

#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "runtime/QvError.h"
#include "views/QvDbLayout.h"
#include "viewer/QtStrings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether one entity lying in a layout holds a matching text: a block reference through
// its attributes, a text or attribute definition through its string, a multiline text
// through its contents with their format codes.
bool entityMatches(const TextFinder& finder, QvDbEntity* entity)
{
  if (const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(entity)) {
    for (QvSmartPtr<QvDbObjectIterator> it = reference->attributeIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbText> attribute = QvDbText::cast(it->entity(kForRead).get());
      if (attribute && finder.matches(attribute->textString()))
        return true;
    }
    return false;
  }
  if (const QvSmartPtr<QvDbText> text = QvDbText::cast(entity))
    return finder.matches(text->textString());
  if (const QvSmartPtr<QvDbMText> mtext = QvDbMText::cast(entity))
    return finder.matches(mtext->contents());
  return false;
}

} // namespace

bool TextFinder::matches(const QvString& text) const
{
  if (text.isEmpty())
    return false;
  const QString value = toQString(text);
  return wholeText ? value.compare(searchText, Qt::CaseInsensitive) == 0 : value.contains(searchText);
}

bool TextFinder::collectFolder(const QString& folder)
{
  QStringList visited;
  return collectFolder(folder, visited);
}

bool TextFinder::collectFolder(const QString& folder, QStringList& visited)
{
  const QFileInfo info(folder);
  const QString real = info.canonicalFilePath();
  if (real.isEmpty() || visited.contains(real))
    return true;
  visited.push_back(real);
  if (!keepGoing(QStringLiteral("Collecting %1").arg(QDir::toNativeSeparators(folder))))
    return false;
  const QDir dir(folder);
  if (includeSubfolders) {
    const QStringList subfolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subfolders)
      if (!collectFolder(dir.filePath(name), visited))
        return false;
  }
  for (const char* pattern : {"*.dwg", "*.dxf"}) {
    const QStringList names =
        dir.entryList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
      foundPaths.push_back(dir.filePath(name));
      foundNames.push_back(name);
    }
  }
  return true;
}

bool TextFinder::run(const QString& folder, QvDbHostAppServices& host)
{
  if (collectFolder(folder))
    return searchFiles(host);
  foundPaths.clear();
  foundNames.clear();
  return false;
}

bool TextFinder::searchFiles(QvDbHostAppServices& host)
{
  QStringList paths;
  QStringList names;
  bool finished = true;
  for (qsizetype i = 0; i < foundPaths.size(); ++i) {
    if (!keepGoing(QStringLiteral("Searching %1").arg(QDir::toNativeSeparators(foundPaths[i])))) {
      finished = false;
      break;
    }
    if (searchDrawing(host, foundPaths[i])) {
      paths.push_back(foundPaths[i]);
      names.push_back(foundNames.value(i));
    }
  }
  foundPaths = paths;
  foundNames = names;
  return finished;
}

bool TextFinder::searchDrawing(QvDbHostAppServices& host, const QString& path) const
{
  try {
    const QvSmartPtr<QvDbDatabase> database =
        host.openDrawingFile(toQvString(path), true, false, kShareDenyNone, QvString());
    if (!database)
      return false;
    const QvSmartPtr<QvDbDictionary> layouts(database->layoutDictionaryId(false).openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(false); !it->done(); it->next()) {
      const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(it->getObject(kForRead).get());
      if (!layout)
        continue;
      const QvSmartPtr<QvDbBlockTableRecord> block(layout->ownedBlockId().openObjectOrThrow(kForRead));
      for (QvSmartPtr<QvDbObjectIterator> entities = block->makeEntityIterator(); !entities->done(); entities->step()) {
        const QvSmartPtr<QvDbEntity> entity = entities->entity(kForRead);
        if (entity && entityMatches(*this, entity.get()))
          return true;
      }
    }
  } catch (const QvError&) {
    // A drawing that cannot be read or walked holds no match.
  }
  return false;
}

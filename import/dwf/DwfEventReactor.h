#pragma once
#include "database/core/QvRxEvent.h"
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"

#include <vector>

// The embedded image definitions imported into one drawing. The reactor listens to the
// event source while its drawing lives, writes the images beside the file the drawing is
// saved to, and leaves the source when the drawing goes.
class DwfEventReactor : public QvRxEventReactor
{
public:
  void addImageDef(const QvDbObjectId& definition);
  const std::vector<QvDbObjectId>& imageDefs() const { return m_imageDefs; }
  QvDbDatabase* database() const { return m_database; }

  void databaseToBeDestroyed(QvDbDatabase* database) override;
  void saveComplete(QvDbDatabase* database, const QvString& fileName) override;
  // Each definition, in the order added, writes its bytes to the next free
  // "image<n><extension>" in the folder of the file name (EmbeddedImageDef::saveBeside,
  // which gives up after a bounded number of names). Nothing for another drawing.
  void saveEmbeddedImages(QvDbDatabase* database, const QvString& fileName);

private:
  friend QvSmartPtr<DwfEventReactor> reactorForDatabase(QvDbDatabase* database);

  std::vector<QvDbObjectId> m_imageDefs;
  QvDbDatabase* m_database = nullptr;
};

// The drawing's reactor, made and added to the event source on first need;
// eNotInitializedYet when the registry holds no event source.
QvSmartPtr<DwfEventReactor> reactorForDatabase(QvDbDatabase* database);
// The reactor of the drawing, null when it has none.
DwfEventReactor* findReactorForDatabase(const QvDbDatabase* database);

#include "database/dependencies/FileDependencyLink.h"

#include "database/dependencies/QvFileDependencyManager.h"

void FileDependencyLink::changeFileName(const QvString& name, QvDbDatabase* database, bool updateList)
{
  if (name.isEmpty() && m_fileName.isEmpty())
    return;
  if (updateList && database) {
    QvFileDependencyManager* list = fileDependencies(database);
    if (m_registered && !m_fileName.isEmpty())
      list->releaseEntry(m_feature, m_fileName, false);
    if (!name.isEmpty())
      list->addEntry(m_feature, name, false, false);
    m_registered = true;
  }
  m_fileName = name;
}

void FileDependencyLink::registerOnce(QvDbDatabase* database)
{
  if (m_registered || m_fileName.isEmpty() || !database)
    return;
  fileDependencies(database)->addEntry(m_feature, m_fileName, false, false);
  m_registered = true;
}

void FileDependencyLink::followEraseState(bool erased, QvDbDatabase* database)
{
  if (!database || m_fileName.isEmpty() || m_registered != erased)
    return;
  QvFileDependencyManager* list = fileDependencies(database);
  if (erased)
    list->releaseEntry(m_feature, m_fileName, false);
  else
    list->addEntry(m_feature, m_fileName, false, false);
  m_registered = !erased;
}

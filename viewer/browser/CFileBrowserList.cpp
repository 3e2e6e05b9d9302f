#include "viewer/browser/CFileBrowserList.h"

#include <QDir>
#include <QMouseEvent>

namespace {

const QStringList& drawingPatterns()
{
  static const QStringList patterns{QStringLiteral("*.dwg"), QStringLiteral("*.dxf"), QStringLiteral("*.dwf")};
  return patterns;
}

}

CFileBrowserList::CFileBrowserList(QWidget* parent)
    : QListWidget(parent)
{
  setObjectName(QString::number(kControlId));
  setSelectionMode(QAbstractItemView::SingleSelection);
}

bool CFileBrowserList::isDrawingName(const QString& fileName)
{
  for (const QString& pattern : drawingPatterns())
    if (fileName.endsWith(QStringView(pattern).mid(1), Qt::CaseInsensitive))
      return true;
  return false;
}

void CFileBrowserList::showFolder(const QString& folder)
{
  const QString shown = folder.isEmpty() ? m_folder : QDir::cleanPath(folder);
  if (shown != m_folder)
    m_position = -1;
  m_folder = shown;
  clear();
  if (m_folder.isEmpty())
    return;
  // Without QDir::CaseSensitive the patterns match in any letter case.
  const QDir dir(m_folder, QString(), QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::Readable);
  addItems(dir.entryList(drawingPatterns()));
}

QString CFileBrowserList::pathOf(int row) const
{
  const QListWidgetItem* entry = item(row);
  return entry ? QDir(m_folder).filePath(entry->text()) : QString();
}

bool CFileBrowserList::stepTo(int row, QString& path)
{
  if (row < 0 || row >= count())
    return false;
  m_position = row;
  path = pathOf(row);
  return true;
}

bool CFileBrowserList::nextDrawingPath(QString& path) { return stepTo(m_position + 1, path); }

bool CFileBrowserList::previousDrawingPath(QString& path) { return m_position > 0 && stepTo(m_position - 1, path); }

void CFileBrowserList::openRowAt(const QPoint& point)
{
  const QListWidgetItem* entry = itemAt(point);
  if (!entry)
    return;
  m_position = row(entry);
  if (m_open)
    m_open(pathOf(m_position));
}

void CFileBrowserList::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    openRowAt(event->position().toPoint());
  else
    QListWidget::mouseDoubleClickEvent(event);
}

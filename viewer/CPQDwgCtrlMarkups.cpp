#include "viewer/CPQDwgCtrl.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CDimSettingsDlg.h"
#include "viewer/CMarkupPropertiesDlg.h"
#include "viewer/CMainFrame.h"
#include "viewer/CQuovelApp.h"
#include "viewer/CToolBarListCtrl.h"
#include "viewer/QtStrings.h"
#include "viewer/markups/CPQMarker.h"
#include "viewer/markups/CPQMeasureMark.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupFile.h"
#include "viewer/markups/MarkupMapping.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

const char* const kMarkupFilters = "Markup Files (*.mrk *.MRK);;All Files (*)";

QString markupFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& proposed)
{
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(QString::fromLatin1(kMarkupFilters).split(QStringLiteral(";;")));
  dialog.setDefaultSuffix(QStringLiteral("mrk"));
  // The name is made a markup file's before anything is replaced: the question comes then.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!proposed.isEmpty())
    dialog.selectFile(proposed);
  const DialogOpenScope dialogOpen;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
}

// Whether the file holds markups, whole or up to a damage.
bool holdsMarkups(const QString& path)
{
  std::string text;
  MarkupList read;
  DimensionInputSettings dimension;
  return loadMarkupFile(path, text).isEmpty() && (read.appendFromText(text, dimension) || !read.items().empty());
}

} // namespace

void CPQDwgCtrl::drawMarkups(HDC dc, bool black)
{
  m_markups.draw(dc, m_layoutName, black);
}

void CPQDwgCtrl::startRedLine()
{
  if (!m_database)
    return;
  cancelDimension();
  endMeasuring();
  m_services.commandActive = 0;
  m_redLineTool.setArmed(true);
  m_shapeTool.setMode(PickPointTool::kRedLine);
  m_shapeTool.setShapeArmed(false);
  m_pendingOperation = 1;
  updateCursor();
}

void CPQDwgCtrl::OnRedLineEnd()
{
  m_redLineTool.setArmed(false);
  m_shapeTool.setMode(PickPointTool::kNone);
  m_shapeTool.setShapeArmed(false);
  m_pendingOperation = -1;
}

bool CPQDwgCtrl::redLinePress(POINT at)
{
  if (!drawingRedLine() || !m_database)
    return false;
  m_redLineTool.begin(at);
  return true;
}

bool CPQDwgCtrl::redLineMove(POINT at)
{
  if (!m_redLineTool.dragging())
    return false;
  const HDC dc = GetDC(m_window);
  m_redLineTool.extend(dc, at);
  ReleaseDC(m_window, dc);
  showSurface();
  return true;
}

bool CPQDwgCtrl::redLineRelease()
{
  if (!m_redLineTool.dragging())
    return false;
  std::unique_ptr<CPQRedLine> line = m_redLineTool.finish();
  if (!line)
    return true;
  line->setLayoutName(m_layoutName);
  m_markups.append(std::move(line));
  m_markups.setChanged(true);
  return true;
}

std::string CPQDwgCtrl::markupsToText() const
{
  return m_markups.toText(m_settings.dimension);
}

bool CPQDwgCtrl::markupsFromText(std::string_view text)
{
  return m_markups.appendFromText(text, m_settings.dimension);
}

void CPQDwgCtrl::saveMarkupsToFile()
{
  if (!m_database)
    return;
  const QString chosen = markupFileDialog(this, QFileDialog::AcceptSave, proposedMarkupPath(m_drawingPath));
  if (chosen.isEmpty())
    return;
  const QString path = withMarkupExtension(chosen);
  if (QFileInfo::exists(path) && holdsMarkups(path) && !askReplaceFile(path))
    return;
  saveMarkupsTo(path);
}

void CPQDwgCtrl::openMarkupFile()
{
  if (!m_database)
    return;
  const QString path = markupFileDialog(this, QFileDialog::AcceptOpen, QString());
  if (!path.isEmpty())
    openMarkupsFrom(path);
}

bool CPQDwgCtrl::saveMarkupsTo(const QString& chosen)
{
  finishInplaceEdit();
  m_services.mode = ViewerServices::kModeNone;
  // Markups go only into a markup file: a drawing or any other file of the name chosen
  // is never written over; an empty one holds nothing to lose.
  const QString path = withMarkupExtension(chosen);
  const QFileInfo existing(path);
  const QString reason = existing.exists() && existing.size() > 0 && !holdsMarkups(path)
                             ? QCoreApplication::translate("CPQDwgCtrl", "The file holds no markups; it is not replaced.")
                             : saveMarkupFile(path, markupsToText());
  if (!reason.isEmpty()) {
    showMessageBox(QStringLiteral("Cannot save the markups to %1:\n%2").arg(QDir::toNativeSeparators(path), reason));
    return false;
  }
  m_markups.setChanged(false);
  return true;
}

QString CPQDwgCtrl::writeMailMarkupFile()
{
  if (m_markups.items().empty())
    return QString();
  finishInplaceEdit();
  m_services.mode = ViewerServices::kModeNone;
  const QString path = mailMarkupPath(m_drawingPath);
  if (path.isEmpty() || !saveMarkupFile(path, markupsToText()).isEmpty())
    return QString();
  return path;
}

bool CPQDwgCtrl::openMarkupsFrom(const QString& path)
{
  finishInplaceEdit();
  m_services.mode = ViewerServices::kModeNone;
  std::string text;
  QString reason = loadMarkupFile(path, text);
  const std::size_t before = m_markups.items().size();
  const bool whole = reason.isEmpty() && markupsFromText(text);
  const std::size_t read = m_markups.items().size() - before;
  const QString shownPath = QDir::toNativeSeparators(path);
  if (reason.isEmpty() && !whole && read > 0)
    showMessageBox(QStringLiteral("The markups of %1 were opened in part:\nThe file is damaged; the markups before "
                                  "the damage were read: %2.")
                       .arg(shownPath)
                       .arg(read));
  else if (!whole)
    showMessageBox(QStringLiteral("Cannot open the markups of %1:\n%2")
                       .arg(shownPath, reason.isEmpty()
                                           ? QStringLiteral("It is not a markup file, or it is damaged; no markup was read.")
                                           : reason));
  if (whole || read > 0) {
    if (CMainFrame* frame = getMainWindow())
      frame->refreshMarkupList();
    redrawNow();
  }
  return whole;
}

bool CPQDwgCtrl::askSaveMarkups()
{
  if (!m_markups.changed())
    return true;
  switch (askYesNoCancel(QCoreApplication::translate("CPQDwgCtrl", "保存所作标记到文件中？"),
                         QStringLiteral("Parlinq Quovel"))) {
  case QuestionAnswer::Yes:
    saveMarkupsToFile();
    break;
  case QuestionAnswer::No:
    m_markups.setChanged(false);
    break;
  case QuestionAnswer::Cancel:
    break;
  }
  // Cancel, and a save that failed or was cancelled, keep the markups and the flag: what
  // would drop them does not go on, and the question comes again.
  return !m_markups.changed();
}

bool CPQDwgCtrl::dropMarkups()
{
  if (m_database && !askSaveMarkups())
    return false;
  finishInplaceEdit();
  OnRedLineEnd();
  m_shapeTool.releaseGrip();
  cancelDimension();
  m_markups.clear();
  return true;
}

void CPQDwgCtrl::editDimensionSettings()
{
  CDimSettingsDlg dialog(false, settings().dimension, m_measure, this);
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return;
  }
  dialog.applyTo(settings().dimension);
  dialog.applyTo(m_measure);
}

void CPQDwgCtrl::editDimensionProperties(CPQMeasureMark& markup)
{
  CDimSettingsDlg dialog(true, settings().dimension, m_measure, this);
  dialog.textContent = QString::fromStdString(markup.textContent);
  dialog.fontName = QString::fromStdString(markup.fontName);
  dialog.arrowSize = markup.sizes.arrowLen;
  dialog.extension = markup.sizes.extendLen;
  dialog.textHeight = markup.sizes.textHeight;
  {
    const DialogOpenScope dialogOpen;
    if (dialog.exec() != QDialog::Accepted)
      return;
  }
  markup.textContent = dialog.textContent.toStdString();
  markup.fontName = dialog.fontName.toStdString();
  markup.sizes = {dialog.arrowSize, dialog.extension, dialog.textHeight};
  if (dialog.saveToGlobal)
    dialog.applyTo(settings().dimension);
  markup.updateBox();
  m_markups.setChanged(true);
  redrawNow();
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
}

void CPQDwgCtrl::deleteMarkupById(int id)
{
  CPQEntity* markup = m_markups.liveById(id);
  if (!markup)
    return;
  if (m_dimension.edited == markup)
    cancelDimension();
  markup->setDeleted(true);
  m_markups.setChanged(true);
  redrawNow();
}

int CPQDwgCtrl::fillMarkupList(CMarkupListCtrl* list) const
{
  if (!list)
    return 0;
  int rows = 0;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups.items()) {
    if (markup->isDeleted())
      continue;
    const QString layout = markup->layoutName();
    if (const auto* note = dynamic_cast<const CPQMarker*>(markup.get()))
      list->addRow(QString::fromStdString(note->title), layout, QString::fromStdString(note->author),
                   note->getEntityId());
    else if (const auto* dimension = dynamic_cast<const CPQMeasureMark*>(markup.get()))
      list->addRow(QString::fromStdString(dimension->textContent), layout, QString(), dimension->getEntityId());
    else
      continue;
    ++rows;
  }
  return rows;
}

void CPQDwgCtrl::editMarkupProperties(int id, CMarkupListCtrl* list)
{
  finishInplaceEdit();
  CPQEntity* markup = m_markups.liveById(id);
  if (auto* dimension = dynamic_cast<CPQMeasureMark*>(markup)) {
    editDimensionProperties(*dimension);
    return;
  }
  auto* note = dynamic_cast<CPQMarker*>(markup);
  if (!note)
    return;
  {
    const DialogOpenScope dialogOpen;
    if (!::editMarkupProperties(*note, settings(), this))
      return;
  }
  // The dialog gives the text height in pixels; rows are laid out in drawing units.
  note->textHeight = pixelsToDrawingUnits(note->textHeightPixels);
  note->lineGap = note->textHeight / 10.0;
  note->resetFont();
  m_markups.setChanged(true);
  if (list)
    list->setCurrentRowTexts(QString::fromStdString(note->title), QString::fromStdString(note->author));
  else if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
  update();
}

void CPQDwgCtrl::goToMarkup(int id, const QString& layout)
{
  finishInplaceEdit();
  if (!layout.isEmpty() && layout.compare(m_layoutName, Qt::CaseInsensitive) != 0)
    showChosenLayout(layout);
  const CPQEntity* markup = m_markups.liveById(id);
  if (!markup)
    return;
  POINT low{};
  POINT high{};
  markup->getScreenBox(low, high);
  const int width = high.x - low.x;
  const int height = low.y - high.y;
  const RECT window{low.x - width, high.y - height, high.x + width, low.y + height};
  if (zoomToWindowRect(window))
    update();
}

std::unique_ptr<QMenu> CPQDwgCtrl::dimensionMenu(CPQMeasureMark& markup)
{
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("233"));
  // The markup is found again by its id: the menu may outlive a change of the list.
  const int id = markup.getEntityId();
  QAction* properties = menu->addAction(QCoreApplication::translate("CPQDwgCtrl", "特性"), [this, id] {
    if (auto* found = dynamic_cast<CPQMeasureMark*>(m_markups.liveById(id)))
      editDimensionProperties(*found);
  });
  properties->setData(32858);
  QAction* remove =
      menu->addAction(QCoreApplication::translate("CPQDwgCtrl", "删除"), [this, id] { deleteMarkupById(id); });
  remove->setData(32859);
  return menu;
}

#include "viewer/CPQDwgCtrl.h"

#include "platform/win32/WinGdi.h"
#include "viewer/CDimSettingsDlg.h"
#include "viewer/CMainFrame.h"
#include "viewer/CQuovelApp.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace {

const char* const kMarkupFilters = "Markup Files (*.mrk *.MRK);;All Files (*)";

QString markupFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& proposed)
{
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(QString::fromLatin1(kMarkupFilters).split(QStringLiteral(";;")));
  dialog.setDefaultSuffix(QStringLiteral("mrk"));
  if (!proposed.isEmpty())
    dialog.selectFile(proposed);
  const DialogOpenScope dialogOpen;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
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
  m_pendingOperation = 1;
  updateCursor();
}

void CPQDwgCtrl::OnRedLineEnd()
{
  m_redLineTool.setArmed(false);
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
  std::unique_ptr<CPQRedLine> line = m_redLineTool.finish();
  if (!line)
    return false;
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
  const QString path = markupFileDialog(this, QFileDialog::AcceptSave, proposedMarkupPath(m_drawingPath));
  if (!path.isEmpty())
    saveMarkupsTo(path);
}

void CPQDwgCtrl::openMarkupFile()
{
  const QString path = markupFileDialog(this, QFileDialog::AcceptOpen, QString());
  if (!path.isEmpty())
    openMarkupsFrom(path);
}

bool CPQDwgCtrl::saveMarkupsTo(const QString& path)
{
  m_services.mode = ViewerServices::kModeNone;
  const QString reason = saveMarkupFile(path, markupsToText());
  if (!reason.isEmpty()) {
    showMessageBox(QStringLiteral("Cannot save the markups to %1:\n%2").arg(QDir::toNativeSeparators(path), reason));
    return false;
  }
  m_markups.setChanged(false);
  return true;
}

bool CPQDwgCtrl::openMarkupsFrom(const QString& path)
{
  m_services.mode = ViewerServices::kModeNone;
  std::string text;
  QString reason = loadMarkupFile(path, text);
  if (reason.isEmpty() && !markupsFromText(text))
    reason = QStringLiteral("It is not a markup file, or it is damaged; no markup was read.");
  if (!reason.isEmpty()) {
    showMessageBox(QStringLiteral("Cannot open the markups of %1:\n%2").arg(QDir::toNativeSeparators(path), reason));
    return false;
  }
  if (CMainFrame* frame = getMainWindow())
    frame->refreshMarkupList();
  redrawNow();
  return true;
}

bool CPQDwgCtrl::askSaveMarkups()
{
  if (!m_markups.changed())
    return true;
  if (askYesNo(QCoreApplication::translate("CPQDwgCtrl", "保存所作标记到文件中？")))
    saveMarkupsToFile();
  else
    m_markups.setChanged(false);
  // A save that failed or was cancelled keeps the flag: the question comes again.
  return !m_markups.changed();
}

bool CPQDwgCtrl::dropMarkups()
{
  if (m_database && !askSaveMarkups())
    return false;
  OnRedLineEnd();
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

#include "viewer/CMarkupPropertiesDlg.h"

#include "viewer/CColourPicker.h"
#include "viewer/CFontNameCombo.h"
#include "viewer/CQuovelApp.h"
#include "viewer/DialogPage.h"
#include "viewer/QtStrings.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQMarker.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

QString translated(const char* text)
{
  return QCoreApplication::translate("CMarkupPropertiesDlg", text);
}

// The marker icons in the order of the combo box entries.
constexpr struct
{
  unsigned type;
  const char* name;
} kMarkerEntries[] = {
    {179, "提示图标"},
    {174, "通知图标"},
    {175, "疑问图标"},
    {173, "错误图标"},
};

template <class Control> Control* named(Control* control, int id)
{
  control->setObjectName(QString::number(id));
  return control;
}

} // namespace

CMarkupPropertiesDlg::CMarkupPropertiesDlg(QWidget* parent)
    : QDialog(parent)
    , m_tabs(named(new QTabWidget(this), 1000))
{
  setObjectName(QString::number(kDialogId));
  setWindowTitle(translated(" 标记特性"));

  auto* comment = new DialogPage(m_tabs, 169);
  m_author = named(new QLineEdit(comment), 1014);
  m_title = named(new QLineEdit(comment), 1013);
  m_content = named(new QPlainTextEdit(comment), 1012);
  auto* commentLayout = new QFormLayout(comment);
  commentLayout->addRow(translated("作者"), m_author);
  commentLayout->addRow(translated("标题"), m_title);
  commentLayout->addRow(translated("内容"), m_content);

  auto* look = new DialogPage(m_tabs, 170);
  m_font = named(new CFontNameCombo(look), 1016);
  m_font->setEditable(true);
  m_marker = named(new QComboBox(look), 1018);
  for (const auto& entry : kMarkerEntries)
    m_marker->addItem(translated(entry.name));
  m_textColour = named(new CColourPicker(look), 1020);
  m_lineColour = named(new CColourPicker(look), 1021);
  m_backColour = named(new CColourPicker(look), 1019);
  m_height = named(new QLineEdit(look), 1017);
  m_saveToGlobal = named(new QCheckBox(translated("保存设置到全局"), look), 1045);
  m_transparent = named(new QCheckBox(translated("透明"), look), 1015);
  auto* lookLayout = new QFormLayout(look);
  lookLayout->addRow(translated("字高"), m_height);
  lookLayout->addRow(translated("字体"), m_font);
  lookLayout->addRow(translated("图标"), m_marker);
  lookLayout->addRow(translated("文字颜色"), m_textColour);
  lookLayout->addRow(translated("线颜色"), m_lineColour);
  lookLayout->addRow(translated("背景颜色"), m_backColour);
  lookLayout->addRow(m_transparent);
  lookLayout->addRow(m_saveToGlobal);

  m_tabs->addTab(comment, translated("注释"));
  m_tabs->addTab(look, translated("设置"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(buttons);
}

void CMarkupPropertiesDlg::showEvent(QShowEvent* event)
{
  m_author->setText(author);
  m_title->setText(title);
  m_content->setPlainText(QString(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_font->fillFonts(fontName);
  m_textColour->SetColour(textColour);
  m_lineColour->SetColour(lineColour);
  m_backColour->SetColour(backColour);
  m_height->setText(QString::number(textHeight));
  m_transparent->setChecked(transparent != 0);
  m_saveToGlobal->setChecked(saveToGlobal != 0);
  const auto* entry = std::find_if(std::begin(kMarkerEntries), std::end(kMarkerEntries),
                                   [this](const auto& e) { return e.type == markerType; });
  m_marker->setCurrentIndex(entry == std::end(kMarkerEntries) ? -1 : int(entry - kMarkerEntries));
  m_tabs->setCurrentIndex(0);
  QDialog::showEvent(event);
}

void CMarkupPropertiesDlg::accept()
{
  bool number = false;
  const int height = m_height->text().trimmed().toInt(&number);
  if (!number || height < kMinTextHeight || height > kMaxTextHeight) {
    showMessageBox(
        number ? translated("Please enter a whole number from %1 to %2.").arg(kMinTextHeight).arg(kMaxTextHeight)
               : translated("Please enter a whole number."));
    m_tabs->setCurrentIndex(1);
    m_height->setFocus();
    m_height->selectAll();
    return;
  }
  author = m_author->text();
  title = m_title->text();
  // Lines end as a multi-line edit of the platform ends them, and as the note files them.
  content = m_content->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  textHeight = height;
  textColour = m_textColour->GetColour();
  lineColour = m_lineColour->GetColour();
  backColour = m_backColour->GetColour();
  m_font->getChangedFont(fontName);
  if (m_marker->currentIndex() >= 0)
    markerType = kMarkerEntries[m_marker->currentIndex()].type;
  transparent = m_transparent->isChecked() ? 1 : 0;
  saveToGlobal = m_saveToGlobal->isChecked() ? 1 : 0;
  QDialog::accept();
}

namespace {

void transfer(std::string& noteField, QString& dialogField, bool toDialog)
{
  if (toDialog)
    dialogField = QString::fromStdString(noteField);
  else
    noteField = dialogField.toStdString();
}

template <class Value> void transfer(Value& noteField, Value& dialogField, bool toDialog)
{
  (toDialog ? dialogField : noteField) = toDialog ? noteField : dialogField;
}

// The note's fields that the dialog shows, copied one way or the other.
void exchange(CPQMarker& note, CMarkupPropertiesDlg& dialog, bool toDialog)
{
  transfer(note.author, dialog.author, toDialog);
  transfer(note.title, dialog.title, toDialog);
  transfer(note.content, dialog.content, toDialog);
  transfer(note.fontName, dialog.fontName, toDialog);
  transfer(note.bitmapId, dialog.markerType, toDialog);
  transfer(note.textColor, dialog.textColour, toDialog);
  transfer(note.lineColor, dialog.lineColour, toDialog);
  transfer(note.fillColor, dialog.backColour, toDialog);
  transfer(note.textHeightPixels, dialog.textHeight, toDialog);
  transfer(note.transparent, dialog.transparent, toDialog);
}

} // namespace

bool editMarkupProperties(CPQMarker& note, ViewerSettings& settings, QWidget* parent)
{
  CMarkupPropertiesDlg dialog(parent);
  exchange(note, dialog, true);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  exchange(note, dialog, false);
  if (dialog.saveToGlobal) {
    MarkupStyleSettings& defaults = note.isTextMark ? settings.textMarkup : settings.markup;
    defaults = {dialog.textHeight, toQvString(dialog.fontName), dialog.textColour,
                dialog.lineColour, dialog.backColour,           dialog.transparent};
  }
  return true;
}
